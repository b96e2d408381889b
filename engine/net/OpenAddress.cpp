/*
 * Judges a web address by its text alone, then hands it to a child process that is started and
 * reaped without holding up the caller.
 */
#include "engine/net/OpenAddress.hpp"

#include "engine/core/Log.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace engine {

bool isWebAddress(std::string_view address) {
    std::size_t schemeLength = 0;
    for (std::string_view scheme : {"https://", "http://"}) {
        if (address.size() > scheme.size() &&
            std::equal(scheme.begin(), scheme.end(), address.begin(),
                       [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
            schemeLength = scheme.size();
            break;
        }
    }
    if (schemeLength == 0 || address[schemeLength] == '/')
        return false;
    // Read as unsigned, so the bytes of UTF-8 text count as 128 and up and pass instead of looking
    // negative.
    for (unsigned char c : address)
        if (c <= 32 || c == 127)
            return false;
    return true;
}

bool openAddress(const std::string& address) {
    if (!isWebAddress(address)) {
        log::warning("not opening \"", address, "\": only http:// and https:// addresses are opened");
        return false;
    }
    char program[] = "xdg-open";
    std::string argument = address;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t child = 0;
    // posix_spawnp returns its error number rather than setting errno.
    if (const int error = posix_spawnp(&child, program, nullptr, nullptr, argv, environ); error != 0) {
        log::warning("could not start xdg-open to open ", address, ": ", std::strerror(error));
        return false;
    }
    // Reaped on a thread of its own so the frame never waits for the browser to start.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return true;
}

} // namespace engine
