/*
 * Reads and writes numbers as UTF-16 text in a form that does not depend on the process locale.
 * Parsing trims the text, checks its whole shape and leaves the output argument untouched when it
 * returns false. Formatting uses std::to_chars, whose shortest form reads back as the same value,
 * and the special names it writes are those ParseFloat accepts.
 */
#include "script/NumberText.h"

#include "script/Unicode.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace korvan::script {

namespace {

bool IsAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The "C" locale, so that reading numbers never depends on the process locale.
locale_t CLocale()
{
    // Created once on first use and kept for the life of the process.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// The text from to_chars is ASCII, so each byte becomes one UTF-16 unit.
std::u16string Widen(const char* first, const char* last)
{
    return std::u16string(first, last);
}

} // namespace

bool NumberText::ParseInt(std::u16string_view text, int32_t& value)
{
    const std::u16string_view trimmed = Unicode::Trim(text);
    size_t pos = 0;
    bool negative = false;
    if (pos < trimmed.size() && (trimmed[pos] == u'-' || trimmed[pos] == u'+')) {
        negative = trimmed[pos] == u'-';
        ++pos;
    }
    // Blank text and a sign alone have no digits and are refused.
    if (pos >= trimmed.size()) {
        return false;
    }
    int64_t magnitude = 0;
    for (; pos < trimmed.size(); ++pos) {
        if (!IsAsciiDigit(trimmed[pos])) {
            return false;
        }
        magnitude = magnitude * 10 + (trimmed[pos] - u'0');
        // Stopping past 2^31 keeps the int64 from overflowing on long input. 2^31 itself has to
        // pass here because -2147483648 is valid; without the minus sign the range check below
        // refuses it.
        if (magnitude > int64_t{1} << 31) {
            return false;
        }
    }
    const int64_t result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<int32_t>::max() || result < std::numeric_limits<int32_t>::min()) {
        return false;
    }
    value = static_cast<int32_t>(result);
    return true;
}

bool NumberText::ParseFloat(std::u16string_view text, float& value)
{
    const std::u16string_view trimmed = Unicode::Trim(text);
    if (trimmed == u"Infinity" || trimmed == u"+Infinity") {
        value = std::numeric_limits<float>::infinity();
        return true;
    }
    if (trimmed == u"-Infinity") {
        value = -std::numeric_limits<float>::infinity();
        return true;
    }
    if (trimmed == u"NaN") {
        value = std::numeric_limits<float>::quiet_NaN();
        return true;
    }
    // Check the shape first: [sign] (digits [. digits] | . digits) [(e|E) [sign] digits].
    std::string ascii;
    ascii.reserve(trimmed.size());
    size_t pos = 0;
    if (pos < trimmed.size() && (trimmed[pos] == u'-' || trimmed[pos] == u'+')) {
        ascii.push_back(static_cast<char>(trimmed[pos]));
        ++pos;
    }
    size_t mantissaDigits = 0;
    while (pos < trimmed.size() && IsAsciiDigit(trimmed[pos])) {
        ascii.push_back(static_cast<char>(trimmed[pos]));
        ++pos;
        ++mantissaDigits;
    }
    if (pos < trimmed.size() && trimmed[pos] == u'.') {
        ascii.push_back('.');
        ++pos;
        while (pos < trimmed.size() && IsAsciiDigit(trimmed[pos])) {
            ascii.push_back(static_cast<char>(trimmed[pos]));
            ++pos;
            ++mantissaDigits;
        }
    }
    // Digits on either side of the point will do: "1." and ".5" pass, "." does not.
    if (mantissaDigits == 0) {
        return false;
    }
    if (pos < trimmed.size() && (trimmed[pos] == u'e' || trimmed[pos] == u'E')) {
        ascii.push_back('e');
        ++pos;
        if (pos < trimmed.size() && (trimmed[pos] == u'-' || trimmed[pos] == u'+')) {
            ascii.push_back(static_cast<char>(trimmed[pos]));
            ++pos;
        }
        size_t exponentDigits = 0;
        while (pos < trimmed.size() && IsAsciiDigit(trimmed[pos])) {
            ascii.push_back(static_cast<char>(trimmed[pos]));
            ++pos;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return false;
        }
    }
    // Leftover characters, as in "1.5x", make the text invalid; strtof_l alone would stop there
    // and report nothing.
    if (pos != trimmed.size()) {
        return false;
    }
    // The checked copy holds only forms that strtof_l reads in full. A value too large for a
    // float, such as 1e50, gives infinity and still counts as success.
    value = strtof_l(ascii.c_str(), nullptr, CLocale());
    return true;
}

std::u16string NumberText::FormatInt(int64_t value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return Widen(buffer, result.ptr);
}

std::u16string NumberText::FormatFloat(float value)
{
    // Left to itself, to_chars would write nan and inf, which ParseFloat does not accept.
    if (std::isnan(value)) {
        return u"NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? u"Infinity" : u"-Infinity";
    }
    char buffer[64];
    // The float overload looks for the fewest digits that identify a float, so 0.1f gives 0.1.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return Widen(buffer, result.ptr);
}

std::u16string NumberText::FormatDouble(double value)
{
    if (std::isnan(value)) {
        return u"NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? u"Infinity" : u"-Infinity";
    }
    char buffer[64];
    // The double overload needs more digits for a widened float: 0.1f passed here gives
    // 0.10000000149011612.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return Widen(buffer, result.ptr);
}

double NumberText::FloatToDecimalDouble(float value)
{
    if (!std::isfinite(value)) {
        return static_cast<double>(value);
    }
    char buffer[64];
    // One byte is held back for the terminating zero, which to_chars does not write and strtod_l
    // needs.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    *result.ptr = '\0';
    return strtod_l(buffer, nullptr, CLocale());
}

} // namespace korvan::script
