// highscore-service: a local high-score service for the game (see HighScoreService.hpp for the
// protocol). Runs until SIGINT or SIGTERM.

#include "HighScoreService.hpp"
#include "engine/prefs/Paths.hpp"

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <httplib.h>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <thread>
#include <toml++/toml.h>

namespace {

// Settings come from built-in defaults, then an optional TOML file, then the command line, each
// layer overriding the one before. With them the program opens the score table, binds the HTTP
// server and serves until a signal arrives. Signals are blocked before the server is set up, and a
// separate thread waits for them and stops the server while the main thread listens. Binding is a
// step apart from listening, so the real port can be printed first.
constexpr const char* usage =
    R"(usage: highscore-service [--port N] [--bind ADDRESS] [--db FILE] [--config FILE] [--help]

A local high-score service speaking the game's protocol over plain HTTP.

  --port N        port to listen on (default 8765; 0 picks a free one and prints it)
  --bind ADDRESS  address to listen on (default 127.0.0.1)
  --db FILE       SQLite file of the scores (default $XDG_DATA_HOME/eightworlds/highscores.sqlite)
  --config FILE   TOML file with any of: port, bind, db, path, query_value, app_token
                  (the application token is a secret: keep it in this file, not on the command line)
  --help          this text

The defaults of path, query_value and app_token are the game's default settings.
Command-line options win over the file.
)";

// The whole text has to be a number: for "80x" from_chars stops at the x, so `end` falls short and
// the result is empty. "70000" parses but fails the range check, and empty text fails through
// `ec`.
std::optional<int> parsePort(std::string_view text) {
    int port = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535)
        return std::nullopt;
    return port;
}

// Keys are written into `config` as they are read, so after a false return it may be half filled
// and has to be dropped.
bool readConfigFile(const std::string& file, highscore::ServiceConfig& config) {
    toml::table table;
    try {
        table = toml::parse_file(file);
    } catch (const toml::parse_error& e) {
        std::cerr << "highscore-service: " << file << ": " << e.description() << " (line "
                  << e.source().begin.line << ")\n";
        return false;
    }
    for (const auto& [key, value] : table) {
        const std::string_view name = key.str();
        bool ok = true;
        if (name == "port") {
            auto port = value.value<int64_t>();
            // The range is checked on the 64-bit value, before the cast. Cast first, 4294976061
            // could wrap to 8765 and pass as a good port.
            ok = port && *port >= 0 && *port <= 65535;
            if (ok)
                config.port = static_cast<int>(*port);
        } else if (name == "bind" || name == "db" || name == "path" || name == "query_value" ||
                   name == "app_token") {
            const auto text = value.value<std::string>();
            // Empty strings are refused here; for the database an empty path later means "not
            // set".
            ok = text.has_value() && !text->empty();
            if (ok && name == "bind")
                config.bind = *text;
            else if (ok && name == "db")
                config.database = *text;
            else if (ok && name == "path")
                config.path = *text;
            else if (ok && name == "query_value")
                config.queryValue = *text;
            else if (ok)
                config.appToken = *text;
        } else {
            // An unknown key is an error, so a misspelt setting stops the start instead of leaving
            // a default silently in force.
            std::cerr << "highscore-service: " << file << ": unknown key \"" << name << "\"\n";
            return false;
        }
        if (!ok) {
            std::cerr << "highscore-service: " << file << ": bad value for \"" << name << "\"\n";
            return false;
        }
    }
    return true;
}

// Reads the options; nothing when they are wrong or --help was asked (the exit code in `exitCode`).
std::optional<highscore::ServiceConfig> readOptions(int argc, char** argv, int& exitCode) {
    highscore::ServiceConfig config;
    // Command-line values wait here until the file has been read, so the place of --config among
    // the options does not matter: `--port 9000 --config f` gives 9000 even if f sets port to
    // 8000.
    std::optional<int> port;
    std::optional<std::string> bind, db, configFile;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            exitCode = 0;
            return std::nullopt;
        }
        const bool takesValue = arg == "--port" || arg == "--bind" || arg == "--db" || arg == "--config";
        if (!takesValue || i + 1 >= argc) {
            std::cerr << "highscore-service: " << (takesValue ? "missing value for " : "unknown option ")
                      << arg << "\n"
                      << usage;
            exitCode = 2;
            return std::nullopt;
        }
        // The next argument is taken as the value whatever it looks like, even when it starts with
        // dashes. A repeated option keeps its last value.
        const std::string value = argv[++i];
        if (arg == "--port") {
            port = parsePort(value);
            if (!port) {
                std::cerr << "highscore-service: --port needs a number from 0 to 65535\n";
                exitCode = 2;
                return std::nullopt;
            }
        } else if (arg == "--bind") {
            bind = value;
        } else if (arg == "--db") {
            db = value;
        } else {
            configFile = value;
        }
    }
    // Set ahead of the file, so a failed read returns with code 2. On success the caller does not
    // look at it.
    exitCode = 2;
    if (configFile && !readConfigFile(*configFile, config))
        return std::nullopt;
    if (port)
        config.port = *port;
    if (bind)
        config.bind = *bind;
    if (db)
        config.database = *db;
    // Applies when neither source named a database, and also for `--db ""`.
    if (config.database.empty())
        config.database = engine::userDataDir() / "highscores.sqlite";
    return config;
}

} // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    const auto config = readOptions(argc, argv, exitCode);
    if (!config)
        return exitCode;

    // A failure to create the directory is not reported here; if the database then cannot be
    // opened, the ScoreTable constructor throws with the reason. ":memory:" and bare file names
    // have no parent path and skip this step.
    std::error_code ignored;
    if (config->database.has_parent_path())
        std::filesystem::create_directories(config->database.parent_path(), ignored);
    // Declared before the server, so it is destroyed after it. The optional lets construction sit
    // inside the try while the table lives on to the end of main.
    std::optional<highscore::ScoreTable> table;
    try {
        table.emplace(config->database);
    } catch (const std::exception& e) {
        std::cerr << "highscore-service: " << e.what() << "\n";
        return 1;
    }

    // Signals are taken by one thread with sigwait, which may stop the server safely.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that starts them, so this comes before the server and
    // the signal thread. Otherwise a signal could reach a thread that has it unblocked and end the
    // process by its default action.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    httplib::Server server;
    highscore::serve(server, *config, *table, [](const std::string& line) { std::cerr << line << "\n"; });
    // Both ways of binding end in one value: the port in use, or -1 on failure.
    const int port = config->port == 0
                         ? server.bind_to_any_port(config->bind)
                         : (server.bind_to_port(config->bind, config->port) ? config->port : -1);
    if (port < 0) {
        std::cerr << "highscore-service: cannot listen on " << config->bind << ":" << config->port << "\n";
        // This return comes before the signal thread exists; leaving main with a thread still
        // joinable would call std::terminate.
        return 1;
    }
    if (config->bind != "127.0.0.1" && config->bind != "localhost" && config->bind != "::1")
        std::cerr << "highscore-service: warning: plain HTTP on " << config->bind
                  << " is reachable from other machines\n";

    // Lets the signal thread leave its waiting loop when the server has already ended or never
    // ran; without it the join below could hang.
    std::atomic<bool> finished{false};
    std::thread stopper([&server, &finished, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // A signal that comes before the server runs would be lost by stop().
        while (!server.is_running() && !finished)
            std::this_thread::yield();
        server.stop();
    });
    const bool ipv6 = config->bind.find(':') != std::string::npos;
    std::cout << "listening on http://" << (ipv6 ? "[" + config->bind + "]" : config->bind) << ":" << port
              << std::endl;
    // Blocks until the server stops, which is why the address is printed and flushed beforehand.
    const bool clean = server.listen_after_bind();
    finished = true;
    pthread_kill(stopper.native_handle(), SIGTERM); // wakes the signal thread if the server ended by itself
    // The thread holds references to `server` and `finished`, so it has to end before they go out
    // of scope.
    stopper.join();
    return clean ? 0 : 1;
}
