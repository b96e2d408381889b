#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// This device's identifier for the game: 32 lowercase hexadecimal digits, the same on every run, or
// empty when the platform gives none. On Linux it comes from /etc/machine-id, which must not leave the
// machine as it is (systemd keeps it confidential), so the game sends a keyed hash of it instead: an
// identifier of its own that cannot be traced back to the machine's or matched with other programs'.
std::string deviceUniqueIdentifier();

// The game's identifier derived from the machine id in `file` (32 hexadecimal digits and an optional
// line break); empty when the file is missing, unreadable or holds anything else.
std::string deviceIdentifierFromMachineIdFile(const std::filesystem::path& file);

// The game's identifier derived from a machine id of 32 hexadecimal digits; empty for any other text.
std::string deviceIdentifierFromMachineId(std::string_view machineId);

} // namespace engine
