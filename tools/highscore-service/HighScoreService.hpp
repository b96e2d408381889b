#pragma once

#include "ScoreTable.hpp"
#include "engine/prefs/Settings.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace httplib {
class Server;
}

// A local high-score service speaking the game's protocol, for development and tests.
//
// Request: GET <path>?usertoken=<query value>, header "UserToken" holding the submission Base64-encoded
// twice (RFC 4648, padded). The submission is text fields joined by "|":
//     device | stars | score | name | application token
// The name is sent unescaped and may itself hold "|", so the first three fields are the device, the
// stars and the score, the LAST field is the application token, and everything between them, joined
// again with "|", is the name (possibly empty).
//
// Reply: 200 with the body "OK|<table>" in double quotes, the table's tabs and line breaks written as
// the two characters \t and \n (the game takes out the quotes and turns the escapes back). Rows are
// rank, name, stars and score; the asking device's row has a fifth column "*". The table holds the
// best rows (20 by default), then the device's own row when it is not among them. Names are shown
// with " as ' and \ as /, since the game's unpacking has no way to carry either; an empty name shows
// as "-". Anything wrong gets a 4xx with a short plain text body, and nothing is stored.
namespace highscore {

// What the service listens on and which fixed values it expects. The defaults are the game's defaults.
struct ServiceConfig {
    std::string bind = "127.0.0.1";
    int port = 8765;
    std::filesystem::path database;
    std::string path = engine::Settings{}.highscorePath;
    std::string queryValue = engine::Settings{}.highscoreQueryValue;
    // A secret: never logged or printed.
    std::string appToken = engine::Settings{}.highscoreAppToken;
    // Best rows in every reply.
    int tableRows = 20;
};

// Limits of a submission.
constexpr std::size_t maxTokenHeaderBytes = 4096;
constexpr std::size_t minDeviceChars = 10, maxDeviceChars = 64;
constexpr int maxStars = 96; // three per stage, 32 stages
constexpr std::int64_t maxScore = 1'000'000'000;
constexpr std::size_t maxNameBytes = 40; // UTF-8 bytes, after joining

// Why a request is refused: its HTTP status and a short reason for the body.
struct Refusal {
    int status = 400;
    std::string reason;
};

// Decodes the UserToken header's value and checks every field; the application token must equal
// `appToken`.
std::variant<Submission, Refusal> readSubmission(std::string_view header, std::string_view appToken);

// The reply body for a table, as described above.
std::string formatReply(const std::vector<TableRow>& rows);

// Puts the endpoint on `server`: checks each request, stores good ones in `table` and answers. `log`
// gets one line per request (never a secret); `table` must outlive the server.
void serve(httplib::Server& server, const ServiceConfig& config, ScoreTable& table,
           std::function<void(const std::string&)> log = {});

} // namespace highscore
