#pragma once

#include <sstream>
#include <string>
#include <string_view>

namespace engine::log {

// Severity of a development log line; lines below the current level are dropped.
enum class Level { debug, info, warning, error, off };

// Sets the lowest level that is written (default: info).
void setLevel(Level level);
Level level();

// Parses "debug", "info", "warning", "error" or "off"; false for anything else.
bool parseLevel(std::string_view text, Level& out);

// Writes one line to standard error, prefixed by its level.
void write(Level level, const std::string& line);

template <class... Args> std::string concat(const Args&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
}

template <class... Args> void debug(const Args&... args) {
    if (level() <= Level::debug)
        write(Level::debug, concat(args...));
}
template <class... Args> void info(const Args&... args) {
    if (level() <= Level::info)
        write(Level::info, concat(args...));
}
template <class... Args> void warning(const Args&... args) {
    if (level() <= Level::warning)
        write(Level::warning, concat(args...));
}
template <class... Args> void error(const Args&... args) {
    if (level() <= Level::error)
        write(Level::error, concat(args...));
}

} // namespace engine::log
