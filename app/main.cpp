/*
 * Turns the arguments into options and hands them to the game. A parse error exits with 2, a help
 * request with 0, and otherwise the game's own result is the exit code.
 */
#include "engine/app/CommandLine.hpp"
#include "engine/app/Game.hpp"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = engine::parseCommandLine(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "eightworlds: %s\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(engine::usage().c_str(), stdout);
        return 0;
    }
    return engine::runGame(parsed.options, argv[0]);
}
