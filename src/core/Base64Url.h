#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

// URL-safe Base64 (RFC 4648 section 5): the standard alphabet with "-" for
// "+" and "_" for "/", and no "=" padding. Used for digests in addresses.
class Base64Url {
public:
    static std::string Encode(std::span<const uint8_t> data);
    // The bytes of a URL-safe text; trailing "=" padding is accepted but not
    // required. nullopt for a character outside the alphabet or a length no
    // encoding can have.
    static std::optional<std::vector<uint8_t>> Decode(std::string_view text);

    // The standard alphabet ("+" and "/") with its "=" fill, as signatures
    // carry it: blanks between groups are skipped, the length without blanks
    // must be a multiple of 4, at most two "=" end it. nullopt otherwise.
    static std::optional<std::vector<uint8_t>> DecodeStandard(std::string_view text);
};

} // namespace korvan
