/*
 * Classifies and case-maps code points by binary search in sorted tables, and converts text
 * between UTF-8 and UTF-16. Text passes work one code point at a time: CodePointAt decodes a unit
 * or a surrogate pair, and AppendUtf16 or AppendUtf8 encodes the result. Malformed input does not
 * raise; the conversions substitute REPLACEMENT, while case mapping leaves a lone surrogate
 * untouched.
 */
#include "script/Unicode.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace korvan::script {

namespace {

struct CodePointRange {
    char32_t first;
    char32_t last;
};

struct CodePointPair {
    char32_t from;
    char32_t to;
};

#include "script/UnicodeTables.inc"

// Needs the ranges sorted by `first` and not overlapping. The search finds the first range that
// starts after cp, so the one before it is the single candidate. With ranges 10-20 and 30-40, cp
// 25 lands on 30-40, steps back to 10-20 and fails since 25 > 20.
template <size_t N>
bool InRanges(const CodePointRange (&ranges)[N], char32_t cp)
{
    const auto* end = std::end(ranges);
    const auto* it = std::upper_bound(std::begin(ranges), end, cp,
        [](char32_t value, const CodePointRange& range) { return value < range.first; });
    // cp lies before the first range, so there is no range to step back to.
    if (it == std::begin(ranges)) {
        return false;
    }
    --it;
    return cp <= it->last;
}

// Needs the pairs sorted by `from`; a code point that is not listed comes back unchanged.
template <size_t N>
char32_t MapCodePoint(const CodePointPair (&pairs)[N], char32_t cp)
{
    const auto* end = std::end(pairs);
    const auto* it = std::lower_bound(std::begin(pairs), end, cp,
        [](const CodePointPair& pair, char32_t value) { return pair.from < value; });
    if (it != end && it->from == cp) {
        return it->to;
    }
    return cp;
}

constexpr char32_t REPLACEMENT = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // Splits the 20 bits left after the subtraction into two halves. For 0x1F600 the rest is
        // 0xF600, which gives 0xD83D and 0xDE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // The lead byte holds the top bits and each following byte six more: 0xE9 becomes 0xC3
        // 0xA9.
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

template <typename Map>
std::u16string MapText(std::u16string_view text, Map map)
{
    std::u16string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        size_t length = 1;
        const char32_t cp = Unicode::CodePointAt(text, pos, length);
        if (length == 1 && cp >= 0xD800 && cp <= 0xDFFF) {
            out.push_back(text[pos]); // a lone surrogate stays as it is
        } else {
            AppendUtf16(out, map(cp));
        }
        pos += length;
    }
    return out;
}

} // namespace

bool Unicode::IsLetter(char32_t cp)
{
    // ASCII is decided here without a table search.
    if (cp < 0x80) {
        return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    }
    return InRanges(LETTER_RANGES, cp);
}

bool Unicode::IsDigit(char32_t cp)
{
    if (cp < 0x80) {
        return cp >= '0' && cp <= '9';
    }
    return InRanges(DIGIT_RANGES, cp);
}

bool Unicode::IsWhiteSpace(char32_t cp)
{
    return InRanges(WHITE_SPACE_RANGES, cp);
}

char32_t Unicode::ToLower(char32_t cp)
{
    return MapCodePoint(LOWER_MAP, cp);
}

char32_t Unicode::ToUpper(char32_t cp)
{
    return MapCodePoint(UPPER_MAP, cp);
}

// Needs pos < text.size(), since the first unit is read unchecked. The units 0xD83D 0xDE00 give
// 0x1F600 with length 2.
char32_t Unicode::CodePointAt(std::u16string_view text, size_t pos, size_t& length)
{
    const char16_t unit = text[pos];
    length = 1;
    if (unit >= 0xD800 && unit <= 0xDBFF && pos + 1 < text.size()) {
        const char16_t next = text[pos + 1];
        if (next >= 0xDC00 && next <= 0xDFFF) {
            length = 2;
            return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (next - 0xDC00);
        }
    }
    return unit;
}

std::u16string Unicode::ToLower(std::u16string_view text)
{
    // The char32_t parameter selects the code point overload, not this one.
    return MapText(text, [](char32_t cp) { return ToLower(cp); });
}

std::u16string Unicode::ToUpper(std::u16string_view text)
{
    return MapText(text, [](char32_t cp) { return ToUpper(cp); });
}

// The result is a view into the caller's text, so it must not outlive that text.
std::u16string_view Unicode::Trim(std::u16string_view text)
{
    // Every white space character lies in the basic plane, so code units suffice.
    size_t first = 0;
    while (first < text.size() && IsWhiteSpace(text[first])) {
        ++first;
    }
    size_t last = text.size();
    // Stopping at `first` makes text of white space alone come out empty.
    while (last > first && IsWhiteSpace(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

std::u16string Unicode::ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    const size_t size = utf8.size();
    while (pos < size) {
        const auto lead = static_cast<uint8_t>(utf8[pos]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++pos;
            continue;
        }
        size_t extra = 0;
        char32_t cp = 0;
        // The smallest code point that needs this many bytes; a lower result is an overlong form
        // and is rejected below. 0xC0 0x80 decodes to 0, which is under 0x80.
        char32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
            minimum = 0x10000;
        } else {
            out.push_back(static_cast<char16_t>(REPLACEMENT));
            ++pos;
            continue;
        }
        size_t taken = 1;
        bool valid = true;
        while (taken <= extra) {
            if (pos + taken >= size) {
                valid = false;
                break;
            }
            const auto next = static_cast<uint8_t>(utf8[pos + taken]);
            // The byte that breaks the sequence is not counted in `taken`, so it is decoded
            // afresh: 0xE2 0x41 gives U+FFFD and then 'A'.
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (next & 0x3F);
            ++taken;
        }
        if (!valid || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(static_cast<char16_t>(REPLACEMENT));
        } else {
            AppendUtf16(out, cp);
        }
        pos += taken;
    }
    return out;
}

std::string Unicode::ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    size_t pos = 0;
    while (pos < utf16.size()) {
        size_t length = 1;
        char32_t cp = CodePointAt(utf16, pos, length);
        pos += length;
        // Complete pairs were joined into values from 0x10000 up, so a value in this range is a
        // lone surrogate.
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = REPLACEMENT;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

} // namespace korvan::script
