/*
 * Converts between bytes and Base64 text, packing three bytes into four characters of 6 bits.
 * Encode writes the URL-safe alphabet without padding. Decode and DecodeStandard each tidy their
 * own form of input, then share DecodeGroups, which takes unpadded text and the reverse table of
 * the alphabet in use.
 */
#include "core/Base64Url.h"

#include <array>

namespace korvan {

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr char STANDARD_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps a character code to its 6-bit value, with -1 for characters outside the alphabet. With
// ALPHABET, '-' gives 62 and '_' gives 63.
constexpr std::array<int8_t, 256> MakeReverse(const char* alphabet)
{
    std::array<int8_t, 256> table{};
    for (auto& v : table)
        v = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
    return table;
}

constexpr std::array<int8_t, 256> REVERSE = MakeReverse(ALPHABET);
constexpr std::array<int8_t, 256> STANDARD_REVERSE = MakeReverse(STANDARD_ALPHABET);

// Unpadded groups of 6 bits in the given alphabet.
std::optional<std::vector<uint8_t>> DecodeGroups(std::string_view text, const std::array<int8_t, 256>& reverse);

} // namespace

std::string Base64Url::Encode(std::span<const uint8_t> data)
{
    std::string out;
    // The exact length, rounded up: 1, 2 and 3 bytes give 2, 3 and 4 characters.
    out.reserve((data.size() * 4 + 2) / 3);
    size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        // Bytes 77, 97, 110 join to 0x4D616E, which splits into 19, 22, 5, 46 and so "TWFu".
        uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
        out.push_back(ALPHABET[(v >> 18) & 63]);
        out.push_back(ALPHABET[(v >> 12) & 63]);
        out.push_back(ALPHABET[(v >> 6) & 63]);
        out.push_back(ALPHABET[v & 63]);
    }
    size_t rest = data.size() - i;
    // One byte left fills two characters and two bytes fill three; the unused low bits are zero,
    // as DecodeGroups demands.
    if (rest == 1) {
        uint32_t v = uint32_t{data[i]} << 16;
        out.push_back(ALPHABET[(v >> 18) & 63]);
        out.push_back(ALPHABET[(v >> 12) & 63]);
    } else if (rest == 2) {
        uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8);
        out.push_back(ALPHABET[(v >> 18) & 63]);
        out.push_back(ALPHABET[(v >> 12) & 63]);
        out.push_back(ALPHABET[(v >> 6) & 63]);
    }
    return out;
}

std::optional<std::vector<uint8_t>> Base64Url::Decode(std::string_view text)
{
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    return DecodeGroups(text, REVERSE);
}

std::optional<std::vector<uint8_t>> Base64Url::DecodeStandard(std::string_view text)
{
    std::string compact;
    compact.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            compact.push_back(c);
    // Tested while the fill is still on, because the fill counts towards the multiple of 4.
    if (compact.size() % 4 != 0)
        return std::nullopt;
    std::string_view groups = compact;
    // Cuts at most two; a third '=' stays and fails the alphabet lookup.
    for (int fill = 0; fill < 2 && !groups.empty() && groups.back() == '='; ++fill)
        groups.remove_suffix(1);
    return DecodeGroups(groups, STANDARD_REVERSE);
}

namespace {

std::optional<std::vector<uint8_t>> DecodeGroups(std::string_view text, const std::array<int8_t, 256>& reverse)
{
    // A single character beyond full groups holds 6 bits, too few for a byte.
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        int8_t v = reverse[static_cast<uint8_t>(c)];
        if (v < 0)
            return std::nullopt;
        // Old bits may shift out at the top; only the lowest 12 at most are still needed.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // The bits left over must be zero in a canonical encoding.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0)
        return std::nullopt;
    return out;
}

} // namespace

} // namespace korvan
