#include "engine/prefs/Paths.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace engine {

namespace {

constexpr const char* gameFolder = "eightworlds";

// The value of an environment variable when it names an absolute path, otherwise empty.
std::filesystem::path absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return {};
    std::filesystem::path path(value);
    return path.is_absolute() ? path : std::filesystem::path{};
}

// $HOME, else the home folder of the account; the working directory when neither is known.
std::filesystem::path homeDir() {
    if (auto home = absoluteFromEnvironment("HOME"); !home.empty())
        return home;
    if (const passwd* account = getpwuid(getuid()); account != nullptr && account->pw_dir != nullptr)
        return account->pw_dir;
    return ".";
}

std::filesystem::path xdgDir(const char* variable, const char* fallbackBelowHome) {
    auto base = absoluteFromEnvironment(variable);
    if (base.empty())
        base = homeDir() / fallbackBelowHome;
    return base / gameFolder;
}

} // namespace

std::filesystem::path userDataDir() {
    return xdgDir("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path userConfigDir() {
    return xdgDir("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path defaultPreferenceFile() {
    return userDataDir() / "prefs.sqlite";
}

std::filesystem::path defaultSettingsFile() {
    return userConfigDir() / "settings.toml";
}

} // namespace engine
