#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace engine {

// 16 bytes in the standard 36-character GUID text: lowercase hexadecimal digits in groups of
// 8-4-4-4-12 joined by "-", bytes in order.
std::string formatGuid(const std::array<std::uint8_t, 16>& bytes);

// A new random GUID (version 4, RFC 4122 variant) as formatGuid writes it. Drawn from the operating
// system's random source, never from the game's seeded generator, so two installations never share one.
std::string newGuid();

} // namespace engine
