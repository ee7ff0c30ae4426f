/*
 * Encodes code points as UTF-8, repairs byte strings that are not valid UTF-8 and drops a leading
 * byte-order mark. Sanitise walks the input once, copies valid sequences byte for byte and uses
 * Append to write the replacement character for the rest.
 */
#include "core/Utf8.h"

namespace korvan {
namespace {
constexpr uint32_t REPLACEMENT = 0xFFFD;
} // namespace

// The value is not checked, so the caller must pass a valid code point. The lead byte carries the
// top bits and each further byte six more: 0x20AC becomes E2 82 AC.
void Utf8::Append(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string Utf8::Sanitise(std::string_view in)
{
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        auto b0 = static_cast<uint8_t>(in[i]);
        if (b0 < 0x80) {
            out.push_back(static_cast<char>(b0));
            ++i;
            continue;
        }
        size_t need;
        uint32_t cp;
        uint8_t lo = 0x80, hi = 0xBF; // the valid range of the second byte
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 1;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            need = 2;
            cp = b0 & 0x0F;
            // The narrowed second byte rejects what the lead byte alone cannot: E0 below A0 and F0
            // below 90 would be overlong, ED above 9F a surrogate, F4 above 8F a value past
            // U+10FFFF.
            if (b0 == 0xE0)
                lo = 0xA0;
            if (b0 == 0xED)
                hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            need = 3;
            cp = b0 & 0x07;
            if (b0 == 0xF0)
                lo = 0x90;
            if (b0 == 0xF4)
                hi = 0x8F;
        } else {
            Append(out, REPLACEMENT);
            ++i;
            continue;
        }
        size_t j = 1;
        for (; j <= need; ++j) {
            if (i + j >= in.size())
                break;
            auto b = static_cast<uint8_t>(in[i + j]);
            uint8_t min = j == 1 ? lo : 0x80, max = j == 1 ? hi : 0xBF;
            if (b < min || b > max)
                break;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Here j is the number of bytes that fitted, lead included. E2 82 41 stops at j = 2,
        // giving one replacement, and 41 is then read afresh as "A".
        if (j <= need) {
            Append(out, REPLACEMENT);
            i += j; // the maximal invalid prefix
            continue;
        }
        out.append(in.substr(i, need + 1));
        i += need + 1;
    }
    return out;
}

// The result views the caller's buffer, which must outlive it.
std::string_view Utf8::WithoutByteOrderMark(std::string_view text)
{
    if (text.size() >= 3 && static_cast<uint8_t>(text[0]) == 0xEF && static_cast<uint8_t>(text[1]) == 0xBB &&
        static_cast<uint8_t>(text[2]) == 0xBF)
        text.remove_prefix(3);
    return text;
}

} // namespace korvan
