#include "engine/net/DeviceId.hpp"

#include <array>
#include <cstdint>
#include <fstream>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace engine {

namespace {

// Fixed random bytes naming this game: the key of the hash gives every program its own identifier.
constexpr std::array<std::uint8_t, 16> applicationId{0x5e, 0x0b, 0x9a, 0x71, 0xc4, 0x2d, 0x4f, 0x83,
                                                     0xa6, 0x19, 0xe2, 0x57, 0x3c, 0xd0, 0x88, 0x6f};

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string deviceIdentifierFromMachineId(std::string_view machineId) {
    if (machineId.size() != 32)
        return {};
    std::array<std::uint8_t, 16> id{};
    for (std::size_t i = 0; i < id.size(); ++i) {
        const int high = hexValue(machineId[2 * i]), low = hexValue(machineId[2 * i + 1]);
        if (high < 0 || low < 0)
            return {};
        id[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    // HMAC-SHA256 keyed with the machine id over the application id, as systemd derives
    // application-specific machine ids.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), id.data(), static_cast<int>(id.size()), applicationId.data(),
              applicationId.size(), digest.data(), &length) ||
        length < 16)
        return {};
    constexpr const char* hex = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < 16; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string deviceIdentifierFromMachineIdFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    // Read a little more than an id holds, so a longer file is refused rather than cut.
    std::string text(64, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return deviceIdentifierFromMachineId(text);
}

std::string deviceUniqueIdentifier() {
    return deviceIdentifierFromMachineIdFile("/etc/machine-id");
}

} // namespace engine
