#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// Runs the game program with the arguments (a shell word list); returns its exit status and fills
// err with its standard error.
inline int runGame(const std::string& args, std::string& err) {
    static int n = 0;
    const auto errFile = std::filesystem::temp_directory_path() /
                         ("ew-err-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    const std::string cmd =
        std::string(EW_GAME_BINARY) + " " + args + " 2>" + errFile.string() + " >/dev/null";
    const int status = std::system(cmd.c_str());
    std::ifstream in(errFile);
    err.assign(std::istreambuf_iterator<char>(in), {});
    std::filesystem::remove(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A path quoted for the shell.
inline std::string quoted(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

} // namespace testing_support
