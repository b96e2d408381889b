#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// A path quoted for the shell.
inline std::string quoted(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

// Runs a game program with the arguments (a shell word list); returns its exit status and fills err
// with its standard error.
inline int runProgram(const std::string& program, const std::string& args, std::string& err) {
    static int n = 0;
    const auto errFile = std::filesystem::temp_directory_path() /
                         ("ew-err-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    const std::string cmd = program + " " + args + " 2>" + errFile.string() + " >/dev/null";
    const int status = std::system(cmd.c_str());
    std::ifstream in(errFile);
    err.assign(std::istreambuf_iterator<char>(in), {});
    std::filesystem::remove(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The game as it ships.
inline int runGame(const std::string& args, std::string& err) {
    return runProgram(EW_GAME_BINARY, args, err);
}

// The test content (tests/content): its folder, and the game built with its scripts, playing it laid
// over the game's own content.
inline const std::filesystem::path testContent = std::filesystem::path(EW_TEST_DIR) / "content";
inline int runTestGame(const std::string& args, std::string& err) {
    return runProgram(EW_TEST_GAME_BINARY, "--content " + quoted(testContent) + " " + args, err);
}

} // namespace testing_support
