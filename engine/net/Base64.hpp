#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Standard Base64 (RFC 4648 section 4): the "+/" alphabet, "=" padding to a multiple of four, no line
// breaks.
std::string base64Encode(std::string_view bytes);

// The bytes of a Base64 text in exactly the form base64Encode writes; nothing for any other text
// (wrong length, a character outside the alphabet, white space, misplaced padding, or padding bits
// that are not zero, so every byte string has one accepted encoding).
std::optional<std::string> base64Decode(std::string_view text);

} // namespace engine
