/*
 * Keeps the process-wide log level, turns level names into values and back, and writes lines to
 * standard error.
 */
#include "engine/core/Log.hpp"

#include <atomic>
#include <cstdio>

namespace engine::log {

namespace {
// Atomic, so one thread may set the level while others log.
std::atomic<Level> currentLevel{Level::info};
const char* prefix(Level level) {
    switch (level) {
    case Level::debug:
        return "debug";
    case Level::info:
        return "info";
    case Level::warning:
        return "warning";
    case Level::error:
        return "error";
    case Level::off:
        break;
    }
    return "";
}
} // namespace

void setLevel(Level level) {
    currentLevel = level;
}
Level level() {
    return currentLevel;
}

bool parseLevel(std::string_view text, Level& out) {
    for (Level l : {Level::debug, Level::info, Level::warning, Level::error, Level::off}) {
        // The level off has no prefix, so it is spelled out here; comparing with prefix(l) would
        // make an empty text parse as off.
        if (text == (l == Level::off ? "off" : prefix(l))) {
            out = l;
            return true;
        }
    }
    return false;
}

void write(Level level, const std::string& line) {
    // One fprintf per line keeps lines from threads whole.
    std::fprintf(stderr, "[%s] %s\n", prefix(level), line.c_str());
}

} // namespace engine::log
