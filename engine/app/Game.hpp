#pragma once

#include "engine/app/CommandLine.hpp"

namespace engine {

// Runs the game as the options say; returns the process exit code (0 ok, 1 failure).
int runGame(const Options& options, const std::filesystem::path& executable);

// Checks every scene and template file of the content folder and the content laid over it, printing
// each error; the exit code.
int checkContent(const std::filesystem::path& assets, const std::vector<std::filesystem::path>& content = {});

} // namespace engine
