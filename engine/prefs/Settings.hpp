#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// What loading a settings file found wrong. Each message names the file, the line and the key.
struct SettingsReport {
    std::vector<std::string> errors;   // bad values, syntax errors, a missing required file
    std::vector<std::string> warnings; // unknown keys (typos)
};

// The values the game treats as settings, read from a TOML file. Every default is written once,
// here; Assets/settings.toml documents the same values (a test keeps them equal).
// A bad value keeps its default and is reported; the rest of the file still loads.
struct Settings {
    // High-score service: a GET of highscoreAddress + highscorePath + "?usertoken=" + highscoreQueryValue.
    std::string highscoreAddress = "http://127.0.0.1:8765"; // scheme, host, port; http:// only for loopback
    std::string highscorePath = "/VellmoorApi/api/Visitors/GetHightScore_3";    // the endpoint on that host
    std::string highscoreQueryValue = "8472359473";                             // exactly 10 decimal digits
    std::string highscoreAppToken = "c6cd4fe547adf6eb3fd5829edb6528c7d6a44685"; // 40 hex digits; secret
    std::string highscoreCaFile; // CA certificates (PEM) trusted instead of the system's; empty: the system's

    // Adverts.
    std::string displayRenderer = "auto"; // "auto", "software" or "accelerated"

    std::string adsMode = "off"; // "off" or "simulated"
    bool adsTestMode = true;     // load with adsTestUnit, not the production units
    std::string adsInterstitialUnit = "ew-interstitial-0001"; // production interstitial unit; secret
    std::string adsRewardedUnit = "ew-rewarded-0001";         // production rewarded unit; secret
    std::string adsTestUnit = "ew-test-unit";                 // both formats in test mode
    double adsFillRate = 0.9;    // simulated: chance 0..1 that a load finds an advert
    double adsLoadDelay = 0.5;   // simulated: seconds a load takes, 0..60
    double adsFailureRate = 0.0; // simulated: chance 0..1 that a loaded advert fails to show

    // Outbound links, opened in the browser: http(s) addresses only.
    std::string storePageAddress = "https://example.com/eightworlds/store";  // the game's store page
    std::string videoPageAddress = "https://example.com/eightworlds/videos"; // the video page

    bool operator==(const Settings&) const = default;

    // What load() does when the file does not exist.
    enum class Missing {
        useDefaults, // the default location: no file means default settings
        isError,     // a file named by the user (--config): reported as an error
    };

    // Reads `file`; problems go to `report`, and every setting they touch keeps its default.
    static Settings load(const std::filesystem::path& file, Missing missing, SettingsReport& report);
    // Reads settings from TOML text; `source` names it in messages.
    static Settings parse(std::string_view text, std::string_view source, SettingsReport& report);
    // The TOML keys of every setting, in file order ("highscore.address", ...).
    static std::vector<std::string_view> keys();
    // One "key = value" line per setting; secrets show as "(set, hidden)" or "(not set)".
    std::string describe() const;
};

} // namespace engine
