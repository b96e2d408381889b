#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Everything the command line can ask of a run.
struct Options {
    std::string scene;                           // empty: the first scene of the build list
    bool headless = false;                       // draw offscreen, no window
    std::optional<std::uint64_t> frames;         // stop after this many frames
    std::optional<double> seconds;               // stop after this much game time
    std::optional<double> fps;                   // fixed frame time of 1/fps (deterministic runs)
    std::optional<std::uint64_t> seed;           // random seed; a fixed one when absent
    int width = 1280, height = 720;              // window or offscreen size in pixels
    std::filesystem::path assets;                // content folder; empty: the default
    std::vector<std::filesystem::path> content;  // more content laid over it (test scenes), in order
    std::filesystem::path input;                 // input script to play
    std::filesystem::path record;                // where to record the input of this run
    std::filesystem::path screenshot;            // PNG at exit (and at screenshotFrames)
    std::vector<std::uint64_t> screenshotFrames; // frames that also get a screenshot
    std::filesystem::path prefs;                 // preference store file; empty: the user's
    std::filesystem::path config;                // settings file; empty: the user's, if any
    bool phone = false;                          // behave as a phone: touch sticks, mouse as a finger
    std::string ads;                             // "off" or "simulated"; empty: as the settings say
    std::filesystem::path report;                // JSON summary written at exit
    bool check = false;                          // check every scene and template file, then exit
    std::string logLevel = "info";
    bool help = false;
};

// The result of reading the command line: options, or a one-line error for the user.
struct ParsedCommandLine {
    Options options;
    std::string error;
};

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);
// The --help text.
std::string usage();
// The content folder when --assets is not given: the repo's Assets/ next to the sources, else the
// installed one beside the executable.
std::filesystem::path defaultAssetsDir(const std::filesystem::path& executable);

} // namespace engine
