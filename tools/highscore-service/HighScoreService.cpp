/*
 * Turns one HTTP GET into a stored score and a ranked table in the reply. A request first passes
 * the checks on path, query and header size; then readSubmission unpacks the header into either a
 * Submission or the Refusal to send back. Only a Submission reaches the table, and formatReply
 * writes the rows it returns as the body. The handlers keep copies of the config and the log but
 * share the table by reference.
 */
#include "HighScoreService.hpp"

#include "engine/net/Base64.hpp"

#include <charconv>
#include <httplib.h>

namespace highscore {

namespace {

// Compares a secret in time that does not depend on where the texts differ.
bool sameSecret(std::string_view a, std::string_view b) {
    // The loop below indexes b by a's size, so the sizes must be equal first.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    // Runs to the end without an early exit: a differing byte leaves bits set in difference, which
    // stays 0 only when all bytes match.
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// Well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool validUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // The lead byte gives the sequence length, the first payload bits and the smallest code
        // point that needs this length. E2 82 AC: length 3, code 0x02, then 0x82, then 0x20AC,
        // which is at least 0x800 and passes.
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0, least = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused here, which also keeps text[i + k]
        // in range.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        // C0 AF would decode to 0x2F, below the least 0x80 for two bytes, so it is refused as
        // overlong.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// A whole number written with digits only, within 0..most.
bool readCount(std::string_view text, std::int64_t most, std::int64_t& out) {
    // Twelve digits fit easily in 64 bits, so from_chars cannot overflow and its result needs no
    // check. Signs and spaces are refused; leading zeros pass, so "007" reads as 7.
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out <= most;
}

// Gives at least one part, and empty ones are kept: "a||b" becomes "a", "" and "b". The parts are
// views, so the text must outlive them.
std::vector<std::string_view> splitBars(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t bar = text.find('|', start);
        parts.push_back(
            text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos)
            return parts;
        start = bar + 1;
    }
}

std::string displayName(std::string name) {
    if (name.empty())
        return "-";
    // Swaps one byte for one byte. Multi-byte UTF-8 characters have no byte below 0x80, so they
    // cannot be hit.
    for (char& c : name) {
        if (c == '"')
            c = '\'';
        else if (c == '\\')
            c = '/';
    }
    return name;
}

} // namespace

std::variant<Submission, Refusal> readSubmission(std::string_view header, std::string_view appToken) {
    const auto outer = engine::base64Decode(header);
    const auto text = outer ? engine::base64Decode(*outer) : std::nullopt;
    if (!text)
        return Refusal{400, "the UserToken header is not Base64 of Base64 text"};
    if (!validUtf8(*text))
        return Refusal{400, "the submission is not UTF-8 text"};
    const auto parts = splitBars(*text);
    // Five is the least because an empty name still takes a part: "id|12|3400||token" splits into
    // five.
    if (parts.size() < 5)
        return Refusal{400, "the submission needs device|stars|score|name|token"};
    // Compared before the fields are looked at, so a wrong token gets 403 whatever they hold.
    if (!sameSecret(parts.back(), appToken))
        return Refusal{403, "unknown application"};

    Submission s;
    s.device = parts[0];
    if (s.device.size() < minDeviceChars || s.device.size() > maxDeviceChars ||
        s.device.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-") !=
            std::string::npos)
        return Refusal{400, "the device id must be 10 to 64 letters, digits or '-'"};
    std::int64_t stars = 0;
    if (!readCount(parts[1], maxStars, stars))
        return Refusal{400, "stars must be a whole number from 0 to 96"};
    s.stars = static_cast<int>(stars);
    if (!readCount(parts[2], maxScore, s.score))
        return Refusal{400, "the score must be a whole number from 0 to 1000000000"};
    // Joins the parts from index 3 to the last but one. With "id|1|2|a|b|token" i is 3 and 4, and
    // the name becomes "a|b".
    for (std::size_t i = 3; i + 1 < parts.size(); ++i)
        s.name += (i > 3 ? "|" : "") + std::string(parts[i]);
    if (s.name.size() > maxNameBytes)
        return Refusal{400, "the name is longer than 40 bytes"};
    // The unsigned type matters: as negative chars, UTF-8 bytes from 0x80 up would count as below
    // 0x20. A raw tab or line break in a name would also upset the reply's columns and rows.
    for (unsigned char c : s.name)
        if (c < 0x20 || c == 0x7F)
            return Refusal{400, "the name holds control characters"};
    return s;
}

std::string formatReply(const std::vector<TableRow>& rows) {
    std::string body = "\"OK|";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TableRow& row = rows[i];
        // The break goes before each row but the first, so none trails; an empty table gives just
        // "OK|" in its quotes.
        if (i > 0)
            body += "\\n";
        body += std::to_string(row.rank) + "\\t" + displayName(row.name) + "\\t" + std::to_string(row.stars) +
                "\\t" + std::to_string(row.score);
        if (row.me)
            body += "\\t*";
    }
    return body + "\"";
}

namespace {

using Log = std::function<void(const std::string&)>;

void note(const Log& log, const httplib::Request& request, int status, const std::string& what) {
    // An empty log is allowed, and calling it would throw. The path comes without the query
    // string, so the usertoken value is not logged.
    if (log)
        log(request.method + " " + request.path + " -> " + std::to_string(status) + " " + what);
}

void answer(const Log& log, const httplib::Request& request, httplib::Response& response,
            const Refusal& refusal) {
    response.status = refusal.status;
    response.set_content(refusal.reason + "\n", "text/plain; charset=utf-8");
    note(log, request, refusal.status, refusal.reason);
}

// One request: the checks in order of cost, then the store and the table.
void handle(const ServiceConfig& config, ScoreTable& table, const Log& log, const httplib::Request& request,
            httplib::Response& response) {
    auto refuseWith = [&](int status, std::string reason) {
        answer(log, request, response, {status, reason});
    };
    if (request.path != config.path)
        return refuseWith(404, "no such endpoint");
    // Exactly one value is accepted, so a repeated parameter is refused instead of its first value
    // being taken.
    if (request.get_param_value_count("usertoken") != 1 ||
        request.get_param_value("usertoken") != config.queryValue)
        return refuseWith(403, "unknown client");
    if (request.get_header_value_count("UserToken") != 1)
        return refuseWith(400, "one UserToken header is needed");
    const std::string header = request.get_header_value("UserToken");
    // Checked before decoding, so the size of the header bounds the work done on it.
    if (header.size() > maxTokenHeaderBytes)
        return refuseWith(431, "the UserToken header is too long");
    auto checked = readSubmission(header, config.appToken);
    if (auto* refusal = std::get_if<Refusal>(&checked))
        return answer(log, request, response, *refusal);
    const Submission& submission = std::get<Submission>(checked);
    try {
        const auto rows = table.submit(submission, config.tableRows);
        response.set_content(formatReply(rows), "application/json; charset=utf-8");
        note(log, request, 200,
             "stored " + submission.device + ": " + std::to_string(submission.stars) + " stars, " +
                 std::to_string(submission.score) + " points");
    } catch (const std::exception& e) {
        // The client gets a general reason; the database's own message goes to the log only.
        refuseWith(500, "the score could not be stored");
        note(log, request, 500, std::string("database: ") + e.what());
    }
}

} // namespace

// The server may run handlers on several worker threads at once, so log must cope with calls from
// more than one.
void serve(httplib::Server& server, const ServiceConfig& config, ScoreTable& table, Log log) {
    server.set_payload_max_length(maxTokenHeaderBytes);
    server.set_read_timeout(10);
    server.set_write_timeout(10);
    // Every path is routed here, so a wrong one gets the same short answer as any other refusal.
    server.Get(".*", [config, &table, log](const httplib::Request& request, httplib::Response& response) {
        handle(config, table, log, request, response);
    });
    // Refusals made by the library itself (other methods, malformed requests) get a short body too.
    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [log](const httplib::Request& request, httplib::Response& response) {
            // The library also calls this for refusals that answer() has already written. Those
            // have a body and a log line, and without this test their reason would be replaced by
            // "refused".
            if (!response.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            response.set_content("refused\n", "text/plain; charset=utf-8");
            note(log, request, response.status, "refused");
            return httplib::Server::HandlerResponse::Handled;
        }));
}

} // namespace highscore
