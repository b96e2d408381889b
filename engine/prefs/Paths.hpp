#pragma once

#include <filesystem>

namespace engine {

// The folder for the game's saved data: $XDG_DATA_HOME/eightworlds, else ~/.local/share/eightworlds.
// A relative or empty variable is ignored; without $HOME the account's home is used. Not created here.
std::filesystem::path userDataDir();

// The folder for the user's settings: $XDG_CONFIG_HOME/eightworlds, else ~/.config/eightworlds.
std::filesystem::path userConfigDir();

// The preference store's default file: userDataDir()/prefs.sqlite.
std::filesystem::path defaultPreferenceFile();

// The settings file's default location: userConfigDir()/settings.toml.
std::filesystem::path defaultSettingsFile();

} // namespace engine
