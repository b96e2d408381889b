/*
 * Fills 16 bytes from four random draws, stamps the fixed version and variant bits over them, then
 * formats them as text.
 */
#include "engine/net/Guid.hpp"

#include <random>

namespace engine {

std::string formatGuid(const std::array<std::uint8_t, 16>& bytes) {
    constexpr const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        // High half first, so 0x4B gives "4b".
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 15];
    }
    return out;
}

std::string newGuid() {
    std::random_device source;
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t r = source();
        for (std::size_t k = 0; k < 4; ++k)
            bytes[i + k] = static_cast<std::uint8_t>(r >> (8 * k));
    }
    // Must follow the loop, which would overwrite these bits; 0xAB becomes 0x4B, so the third
    // group starts with 4.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4: random
    // Keeps six random bits: 0xFF becomes 0xBF.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // variant 10xx
    return formatGuid(bytes);
}

} // namespace engine
