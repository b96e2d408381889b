/*
 * Turns TOML text into a Settings object by way of one table, rows, which ties a key to a field
 * pointer and the check its value must pass. load() screens the file and hands its text to
 * parse(), which starts from default settings and lets a Loader walk the parsed document. The
 * Loader writes a field when its value passes and otherwise notes a message; finish(), called
 * after the walk, hands the messages over in line order. keys() and describe() read the same
 * table.
 */
#include "engine/prefs/Settings.hpp"

#include "engine/core/FileErrors.hpp"
#include "engine/core/Log.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <toml++/toml.h>
#include <tuple>
#include <variant>

namespace engine {

namespace {

namespace fs = std::filesystem;

// Why a text value is refused; nullptr when it is fine.
using TextRule = const char* (*)(std::string_view);

// The member pointer names a field without an object, so one static row serves both the Settings
// being loaded and the one being described. The rule is called without a null check, so a row must
// supply one.
struct Text {
    std::string Settings::*member;
    TextRule rule;
};
struct Number {
    double Settings::*member;
    double min;
    double max;
};
struct Flag {
    bool Settings::*member;
};

// One setting: its TOML key, its field and whether its value must never be shown.
struct Row {
    // The full dotted path from the document's root, spelled as Loader::walk() builds it: key mode
    // in table ads is "ads.mode".
    std::string_view key;
    std::variant<Text, Number, Flag> field;
    bool secret = false;
};

// The lambda takes unsigned char so that the bytes of UTF-8 letters, 0x80 and up, are not negative
// and do not count as below the space: 0xC3 passes, a tab (9) does not.
bool hasSpaceOrControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

bool allOf(std::string_view text, std::string_view allowed) {
    return text.find_first_not_of(allowed) == std::string_view::npos;
}

constexpr std::string_view digits = "0123456789";
constexpr std::string_view hexDigits = "0123456789abcdefABCDEF";

// What follows "https://" or "http://"; `secure` tells which. Nothing for any other text.
std::optional<std::string_view> afterScheme(std::string_view text, bool& secure) {
    for (std::string_view scheme : {"https://", "http://"}) {
        if (text.starts_with(scheme)) {
            secure = scheme == "https://";
            return text.substr(scheme.size());
        }
    }
    return std::nullopt;
}

// The submission carries the application token, so it travels in the clear only on this machine.
const char* serviceAddress(std::string_view text) {
    bool secure = false;
    const auto rest = afterScheme(text, secure);
    // Leaving '/', '?', '#' and '@' out of the allowed characters refuses a path, a query, a
    // fragment and a user name before the host.
    if (!rest || !allOf(*rest, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]"))
        return "must be https:// and a host with an optional port, nothing after it";
    const std::string_view host =
        rest->starts_with('[') ? rest->substr(0, rest->find(']') + 1) : rest->substr(0, rest->find(':'));
    if (host.empty())
        return "must be https:// and a host with an optional port, nothing after it";
    if (!secure && host != "127.0.0.1" && host != "localhost" && host != "[::1]")
        return "plain http:// is allowed only for this machine (127.0.0.1, localhost, [::1]); use https://";
    return nullptr;
}

// The query is added after this path, so a ? or # here would start a query or fragment too early.
// Empty text fails the first test.
const char* endpointPath(std::string_view text) {
    if (!text.starts_with('/') || hasSpaceOrControl(text) ||
        text.find_first_of("?#") != std::string_view::npos)
        return "must start with / and hold no spaces, ? or #";
    return nullptr;
}

const char* tenDigits(std::string_view text) {
    return text.size() == 10 && allOf(text, digits) ? nullptr : "must be exactly 10 decimal digits";
}

const char* fortyHexDigits(std::string_view text) {
    return text.size() == 40 && allOf(text, hexDigits) ? nullptr : "must be exactly 40 hexadecimal digits";
}

// Uses the error_code overload, so a path that cannot be examined counts as no file instead of
// throwing. A relative path is taken from the working directory.
const char* certificateFile(std::string_view text) {
    std::error_code error;
    if (text.empty() || fs::is_regular_file(fs::path(text), error))
        return nullptr;
    return "must name an existing certificate file, or be empty for the system's certificates";
}

const char* rendererChoice(std::string_view text) {
    return text == "auto" || text == "software" || text == "accelerated"
               ? nullptr
               : "must be \"auto\", \"software\" or \"accelerated\"";
}

const char* adsMode(std::string_view text) {
    return text == "off" || text == "simulated" ? nullptr : "must be \"off\" or \"simulated\"";
}

const char* unitId(std::string_view text) {
    return !text.empty() && !hasSpaceOrControl(text) ? nullptr : "must be a non-empty id without spaces";
}

// Pages open in the user's browser: only web addresses, never a local file or another scheme.
const char* pageAddress(std::string_view text) {
    bool secure = false;
    const auto rest = afterScheme(text, secure);
    return rest && !rest->empty() && !hasSpaceOrControl(text) ? nullptr
                                                              : "must be an https:// or http:// address";
}

constexpr bool secret = true;

// The order here is the order of keys() and describe(). A row that leaves out the last value is
// not secret. A field of Settings without a row keeps its default, since the Loader reaches fields
// through this table alone.
const Row rows[] = {
    {"highscore.address", Text{&Settings::highscoreAddress, serviceAddress}},
    {"highscore.path", Text{&Settings::highscorePath, endpointPath}},
    {"highscore.query_value", Text{&Settings::highscoreQueryValue, tenDigits}},
    {"highscore.app_token", Text{&Settings::highscoreAppToken, fortyHexDigits}, secret},
    {"highscore.ca_file", Text{&Settings::highscoreCaFile, certificateFile}},
    {"display.renderer", Text{&Settings::displayRenderer, rendererChoice}},
    {"ads.mode", Text{&Settings::adsMode, adsMode}},
    {"ads.test_mode", Flag{&Settings::adsTestMode}},
    {"ads.interstitial_unit", Text{&Settings::adsInterstitialUnit, unitId}, secret},
    {"ads.rewarded_unit", Text{&Settings::adsRewardedUnit, unitId}, secret},
    {"ads.test_unit", Text{&Settings::adsTestUnit, unitId}},
    {"ads.fill_rate", Number{&Settings::adsFillRate, 0, 1}},
    {"ads.load_delay", Number{&Settings::adsLoadDelay, 0, 60}},
    {"ads.failure_rate", Number{&Settings::adsFailureRate, 0, 1}},
    {"links.store_page", Text{&Settings::storePageAddress, pageAddress}},
    {"links.video_page", Text{&Settings::videoPageAddress, pageAddress}},
};

const Row* findRow(std::string_view key) {
    const auto it =
        std::find_if(std::begin(rows), std::end(rows), [&](const Row& row) { return row.key == key; });
    return it == std::end(rows) ? nullptr : it;
}

const char* typeName(toml::node_type type) {
    switch (type) {
    case toml::node_type::string:
        return "text";
    case toml::node_type::integer:
        return "a whole number";
    case toml::node_type::floating_point:
        return "a number";
    case toml::node_type::boolean:
        return "a boolean";
    case toml::node_type::table:
        return "a table";
    case toml::node_type::array:
        return "an array";
    default:
        return "a date or time";
    }
}

// Walks a parsed file, applies the known keys and collects messages in file order.
class Loader {
public:
    // Keeps a reference and a view, so the settings and the source name must outlive the Loader.
    Loader(Settings& settings, std::string_view source) : settings_(settings), source_(source) {}

    // Recurses into nested tables, extending the dotted prefix: "highscore" and then "address"
    // give "highscore.address", while names at the root get no leading dot.
    void walk(const toml::table& table, const std::string& prefix) {
        for (const auto& [name, node] : table) {
            const std::string key =
                prefix.empty() ? std::string(name.str()) : prefix + "." + std::string(name.str());
            // Rows are looked up before tables are entered, so a table given where a plain value
            // belongs, such as [ads.mode], is reported as a wrong type and its contents are not
            // walked.
            if (const Row* row = findRow(key))
                std::visit([&](const auto& field) { apply(field, key, node); }, row->field);
            else if (const toml::table* inner = node.as_table())
                walk(*inner, key);
            else
                note(warnings_, node, key, "unknown setting, ignored (check the spelling)");
        }
    }

    void finish(SettingsReport& report) {
        for (auto [messages, out, what] : {std::tuple{&errors_, &report.errors, "errors"},
                                           std::tuple{&warnings_, &report.warnings, "warnings"}}) {
            // toml++ iterates a table by key rather than by position, so messages can arrive out
            // of file order. Comparing the line alone, with a stable sort, keeps messages of one
            // line in the order they were noted.
            std::stable_sort(messages->begin(), messages->end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            FileErrors shown(*out, std::string(source_), what);
            for (auto& message : *messages)
                shown.add(std::move(message.second));
        }
    }

private:
    using Messages = std::vector<std::pair<std::uint32_t, std::string>>; // line, message

    void note(Messages& messages, const toml::node& node, std::string_view key, std::string_view text) {
        const auto line = node.source().begin.line;
        messages.emplace_back(line, log::concat(source_, ":", line, ": ", key, ": ", text));
    }
    void wrongType(const toml::node& node, std::string_view key, std::string_view expected) {
        note(errors_, node, key,
             log::concat("expected ", expected, ", found ", typeName(node.type()), "; keeping the default"));
    }

    // The field is written last, after the type and the rule have passed, which is how a refused
    // value leaves the default in place. The messages name the key and the rule but do not repeat
    // the value, which may be secret.
    void apply(const Text& field, std::string_view key, const toml::node& node) {
        const auto* value = node.as_string();
        if (value == nullptr)
            return wrongType(node, key, "text in quotes");
        if (const char* problem = field.rule(value->get()))
            return note(errors_, node, key, log::concat(problem, "; keeping the default"));
        settings_.*field.member = value->get();
    }
    // A whole number is accepted too, so fill_rate = 1 works as well as 1.0.
    void apply(const Number& field, std::string_view key, const toml::node& node) {
        double value = 0;
        if (const auto* real = node.as_floating_point())
            value = real->get();
        else if (const auto* whole = node.as_integer())
            value = static_cast<double>(whole->get());
        else
            return wrongType(node, key, "a number");
        if (!(value >= field.min && value <= field.max)) // also refuses nan
            return note(errors_, node, key,
                        log::concat("must be from ", field.min, " to ", field.max, "; keeping the default"));
        settings_.*field.member = value;
    }
    void apply(const Flag& field, std::string_view key, const toml::node& node) {
        const auto* value = node.as_boolean();
        if (value == nullptr)
            return wrongType(node, key, "true or false");
        settings_.*field.member = value->get();
    }

    Settings& settings_;
    std::string_view source_;
    Messages errors_;
    Messages warnings_;
};

// A value as TOML writes it: text quoted and escaped, numbers in their shortest exact form.
std::string shown(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}
std::string shown(double number) {
    // The shortest form of a double needs at most 24 characters, so to_chars has room enough. It
    // writes no closing zero, hence the string built from the range. 0.0 comes out as 0, which
    // apply() reads back as a whole number.
    char text[32];
    const auto end = std::to_chars(std::begin(text), std::end(text), number).ptr;
    return std::string(text, end);
}
// A string literal passed to shown() would land here, because a pointer converts to bool in
// preference to std::string; pass a std::string.
std::string shown(bool flag) {
    return flag ? "true" : "false";
}

} // namespace

Settings Settings::load(const std::filesystem::path& file, Missing missing, SettingsReport& report) {
    std::error_code error;
    const auto status = fs::status(file, error);
    // Tested before error, because status() may set the code for a missing file too.
    if (status.type() == fs::file_type::not_found) {
        if (missing == Missing::isError)
            report.errors.push_back(file.string() + ": settings file not found");
        return {};
    }
    if (error || status.type() != fs::file_type::regular) {
        report.errors.push_back(file.string() + ": cannot read the settings file: " +
                                (error ? error.message() : "not a regular file"));
        return {};
    }
    // A settings file is a few lines; anything this large is not one, and parsing it would stall start-up.
    constexpr std::uintmax_t maxSettingsBytes = 1 << 20;
    // Exactly 1048576 bytes still pass. If the size cannot be found, loading goes on and the read
    // below decides.
    if (const std::uintmax_t size = fs::file_size(file, error); !error && size > maxSettingsBytes) {
        report.errors.push_back(file.string() + ": the settings file is " + std::to_string(size) +
                                " bytes, more than a settings file can be (1 MiB); every setting keeps "
                                "its default");
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that does not open sets failbit alone, so neither test holds. An empty file is no
    // error: its empty text parses to default settings.
    if (!in.good() && !in.eof()) {
        report.errors.push_back(file.string() + ": cannot read the settings file");
        return {};
    }
    return parse(text, file.string(), report);
}

Settings Settings::parse(std::string_view text, std::string_view source, SettingsReport& report) {
    Settings settings;
    toml::table document;
    try {
        document = toml::parse(text, source);
    } catch (const toml::parse_error& error) {
        const auto& where = error.source().begin;
        report.errors.push_back(log::concat(source, ":", where.line, ":", where.column, ": syntax error: ",
                                            error.description(), "; every setting keeps its default"));
        return settings;
    }
    Loader loader(settings, source);
    loader.walk(document, "");
    loader.finish(report);
    return settings;
}

std::vector<std::string_view> Settings::keys() {
    std::vector<std::string_view> keys;
    for (const Row& row : rows)
        keys.push_back(row.key);
    return keys;
}

std::string Settings::describe() const {
    std::ostringstream out;
    for (const Row& row : rows) {
        out << row.key << " = ";
        if (row.secret) {
            // A secret row of another type gives a null pointer here and prints as "(set,
            // hidden)", so its value is not revealed.
            const Text* text = std::get_if<Text>(&row.field);
            out << (text && (this->*text->member).empty() ? "(not set)" : "(set, hidden)");
        } else {
            std::visit([&](const auto& field) { out << shown(this->*field.member); }, row.field);
        }
        out << '\n';
    }
    return out.str();
}

} // namespace engine
