#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvan {

// Ordinal string tests (byte by byte, case-sensitive, never touched by the
// process locale) and number parsing in the fixed culture "en-AU".
//
// Numbers in text data are always read the same way whatever the device's
// language: "." is the decimal point and "," the thousands separator. The
// parsers use std::from_chars underneath, which ignores the C and C++ locales.
class ZindleString {
public:
    // The number culture every parse uses.
    struct NumberCulture {
        const char* name;
        char decimalSeparator;
        char groupSeparator;
    };
    static constexpr NumberCulture provider{"en-AU", '.', ','};

    // True when both have the same length and the same code units.
    static bool Compare(std::string_view a, std::string_view b) noexcept;
    // True for an empty sub; false when str is shorter than sub.
    static bool StartsWith(std::string_view str, std::string_view sub) noexcept;
    static bool EndsWith(std::string_view str, std::string_view sub) noexcept;
    // An empty text is contained in any input.
    static bool Contains(std::string_view input, std::string_view text) noexcept;
    // A copy of input with every letterToReplace replaced.
    static std::string Replace(std::string_view input, char letterToReplace, char letterToReplaceWith);

    // A float: optional white space around, a leading sign, digits with
    // thousands separators before the decimal point, a decimal point and an
    // exponent ("1,234.5e-3"), or "NaN" / "Infinity" / "∞" with an optional
    // sign. Throws std::invalid_argument for malformed text and
    // std::out_of_range for a value beyond the float range.
    static float ParseFloat(std::string_view value);
    // A 32-bit integer: optional white space around, a leading sign, digits
    // only. Throws std::invalid_argument for malformed text and
    // std::out_of_range for a value that does not fit in 32 bits.
    static int32_t ParseInt(std::string_view value);

    // The same rules, with nullopt in place of the error.
    static std::optional<float> TryParseFloat(std::string_view value) noexcept;
    static std::optional<int32_t> TryParseInt(std::string_view value) noexcept;
};

} // namespace korvan
