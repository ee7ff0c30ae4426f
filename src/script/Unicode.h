#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvan::script {

// Unicode character classes, culture-independent case mapping and UTF-8 / UTF-16
// conversion for script text (16-bit code units).
class Unicode {
public:
    static bool IsLetter(char32_t cp);
    static bool IsDigit(char32_t cp);
    static bool IsWhiteSpace(char32_t cp);
    // Simple (one to one) case mappings; a code point without one maps to itself.
    static char32_t ToLower(char32_t cp);
    static char32_t ToUpper(char32_t cp);

    // The code point at `pos` and the number of code units it takes (1, or 2 for a
    // surrogate pair). A lone surrogate is returned as itself with length 1.
    static char32_t CodePointAt(std::u16string_view text, size_t pos, size_t& length);

    static std::u16string ToLower(std::u16string_view text);
    static std::u16string ToUpper(std::u16string_view text);
    // `text` without white space at either end.
    static std::u16string_view Trim(std::u16string_view text);

    // Invalid input (bad UTF-8, lone surrogates) becomes U+FFFD.
    static std::u16string ToUtf16(std::string_view utf8);
    static std::string ToUtf8(std::u16string_view utf16);
};

} // namespace korvan::script
