/*
 * Converts bytes to Base64 text and back, in groups of three bytes and four characters that share
 * one 24-bit integer. Both directions rest on one alphabet string: the encoder indexes it by 6-bit
 * value, and the decoder looks characters up in a reverse table built from it at compile time. The
 * decoder drops what it has gathered and returns nothing as soon as a group breaks the form.
 */
#include "engine/net/Base64.hpp"

#include <array>
#include <cstdint>

namespace engine {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of each alphabet character; -1 for every other byte.
constexpr std::array<int, 256> decodeTable() {
    std::array<int, 256> table{};
    for (int& v : table)
        v = -1;
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    return table;
}
constexpr std::array<int, 256> sextets = decodeTable();

} // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts to unsigned char keep a byte of 0x80 or more from sign-extending over its
        // neighbours. "Man" packs to 0x4D616E, whose sextets 19, 22, 5 and 46 give "TWFu".
        const std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                                    static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1]))
                                        << 8 |
                                    static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            out += alphabet[(group >> shift) & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2)
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += rest == 2 ? alphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Only the last group may be short; an '=' anywhere else is looked up as a digit, finds -1
        // and fails.
        const std::size_t digits = last ? 4 - padding : 4;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            int v = 0;
            if (k < digits) {
                v = sextets[static_cast<unsigned char>(text[i + k])];
                if (v < 0)
                    return std::nullopt;
            }
            group = group << 6 | static_cast<std::uint32_t>(v);
        }
        // "TQ==" has 2 digits and packs to 0x4D0000, giving the one byte 'M'; "TR==" packs to
        // 0x4D1000 and is refused for its leftover bit.
        const std::size_t bytes = digits - 1; // 4 digits carry 3 bytes, 3 carry 2, 2 carry 1
        // Bits below the last whole byte must be zero, or two texts would decode to the same bytes.
        if (group & ((1u << (8 * (3 - bytes))) - 1))
            return std::nullopt;
        for (std::size_t k = 0; k < bytes; ++k)
            out += static_cast<char>((group >> (16 - 8 * k)) & 0xFF);
    }
    return out;
}

} // namespace engine
