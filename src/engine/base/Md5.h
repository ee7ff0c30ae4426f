#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// MD5 digests: the hash of the course rules texts, the names of download
// cache entries, the seasons' identifiers. Not for security.
class Md5 {
public:
    using Digest = std::array<uint8_t, 16>;
    static Digest Of(std::string_view data);
    // The digest as 32 lower-case hexadecimal digits.
    static std::string Hex(std::string_view data);
};

} // namespace engine
