/*
 * Reads decimal numbers from text and offers plain byte-wise string tests. Two internal parsers
 * trim, check and convert the text, reporting a ParseStatus and writing their result only on Ok.
 * The public Parse functions turn any other status into an exception through ThrowFor, while the
 * TryParse functions turn it into an empty optional. Floats are first rewritten into a plain form
 * for std::from_chars, which ignores the process locale.
 */
#include "core/ZindleString.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace korvan {

namespace {

// OutOfRange means well-formed text whose value does not fit the type; ThrowFor chooses the
// exception by this difference.
enum class ParseStatus { Ok, Malformed, OutOfRange };

// Covers space and the run from tab to carriage return. Unlike std::isspace it does not depend on
// the locale and is defined for negative char values.
bool IsWhite(char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

std::string_view Trim(std::string_view s) noexcept
{
    while (!s.empty() && IsWhite(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsWhite(s.back()))
        s.remove_suffix(1);
    return s;
}

// Folds only A to Z, so bytes of multi-byte UTF-8 characters must match exactly.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Works in one pass: sign, special words, integer digits, fraction, exponent. While copying digits
// to the plain text it counts them, because those counts later decide between zero, underflow and
// overflow.
ParseStatus ParseFloatText(std::string_view value, float& out)
{
    constexpr char DECIMAL = ZindleString::provider.decimalSeparator;
    constexpr char GROUP = ZindleString::provider.groupSeparator;

    std::string_view s = Trim(value);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const float sign = negative ? -1.0f : 1.0f;
    // The three bytes are the UTF-8 infinity sign. The sign taken off above applies here, but is
    // dropped for "nan" below.
    if (EqualsIgnoreAsciiCase(s, "infinity") || s == "\xE2\x88\x9E") {
        out = sign * std::numeric_limits<float>::infinity();
        return ParseStatus::Ok;
    }
    if (EqualsIgnoreAsciiCase(s, "nan")) {
        out = std::numeric_limits<float>::quiet_NaN();
        return ParseStatus::Ok;
    }

    // Gather a plain "[-]digits[.digits][e[-]digits]" text for from_chars.
    std::string plain;
    // The two spare characters cover the minus sign and the zero put before a leading separator,
    // the only additions to the input's own length.
    plain.reserve(s.size() + 2);
    if (negative)
        plain.push_back('-');
    size_t i = 0;
    size_t intDigits = 0;
    size_t intSignificant = 0; // integer digits after the leading zeros
    while (i < s.size()) {
        char c = s[i];
        if (IsDigit(c)) {
            plain.push_back(c);
            ++intDigits;
            if (intSignificant > 0 || c != '0')
                ++intSignificant;
        } else if (c == GROUP && intDigits > 0) {
            // Thousands separators may follow any integer digit.
        } else {
            break;
        }
        ++i;
    }
    size_t fracDigits = 0;
    size_t fracLeadingZeros = 0;
    bool fracNonZero = false;
    if (i < s.size() && s[i] == DECIMAL) {
        ++i;
        if (intDigits == 0)
            plain.push_back('0');
        plain.push_back('.');
        while (i < s.size() && IsDigit(s[i])) {
            plain.push_back(s[i]);
            if (s[i] != '0')
                fracNonZero = true;
            else if (!fracNonZero)
                ++fracLeadingZeros;
            ++fracDigits;
            ++i;
        }
        if (fracDigits == 0)
            plain.pop_back(); // "5." reads as 5
    }
    if (intDigits + fracDigits == 0)
        return ParseStatus::Malformed;

    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            expNegative = s[i] == '-';
            ++i;
        }
        size_t expDigits = 0;
        plain.push_back('e');
        if (expNegative)
            plain.push_back('-');
        while (i < s.size() && IsDigit(s[i])) {
            plain.push_back(s[i]);
            // Growth stops once the value reaches 1,000,000, so a very long exponent cannot
            // overflow the counter; it ends at 9,999,999 at most. The plain text still receives
            // every digit.
            if (exponent < 1'000'000)
                exponent = exponent * 10 + (s[i] - '0');
            ++expDigits;
            ++i;
        }
        if (expDigits == 0)
            return ParseStatus::Malformed;
        if (expNegative)
            exponent = -exponent;
    }
    if (i != s.size())
        return ParseStatus::Malformed;

    // Zero is settled here whatever its exponent, keeping the sign of "-0". The magnitude estimate
    // below can therefore rely on a nonzero digit.
    const bool allZero = intSignificant == 0 && !fracNonZero;
    if (allZero) {
        out = negative ? -0.0f : 0.0f;
        return ParseStatus::Ok;
    }

    float result = 0.0f;
    const char* begin = plain.data();
    const char* end = plain.data() + plain.size();
    auto [ptr, ec] = std::from_chars(begin, end, result, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Tell an overflow (an error) from an underflow (rounds to zero, as
        // IEEE arithmetic does) by the decimal magnitude of the text.
        long long magnitude = intSignificant > 0 ? static_cast<long long>(intSignificant) + exponent
                                                 : exponent - static_cast<long long>(fracLeadingZeros);
        // "12e40" has 2 significant integer digits, so 2 + 40 = 42 and it is an overflow. For
        // 0.001e-50 the two leading fraction zeros give -50 - 2 = -52, so it becomes zero.
        if (magnitude > 0)
            return ParseStatus::OutOfRange;
        out = negative ? -0.0f : 0.0f;
        return ParseStatus::Ok;
    }
    if (ec != std::errc() || ptr != end)
        return ParseStatus::Malformed;
    if (std::isinf(result))
        return ParseStatus::OutOfRange;
    out = result;
    return ParseStatus::Ok;
}

// Accepts only an optional sign and digits between the white space: no group separators, fraction
// or exponent. A lone sign is malformed.
ParseStatus ParseIntText(std::string_view value, int32_t& out) noexcept
{
    std::string_view s = Trim(value);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        return ParseStatus::Malformed;
    int64_t magnitude = 0;
    bool overflow = false;
    for (char c : s) {
        if (!IsDigit(c))
            return ParseStatus::Malformed;
        // After an overflow the scan goes on without accumulating, so a later bad character still
        // makes the text Malformed rather than OutOfRange.
        if (!overflow) {
            magnitude = magnitude * 10 + (c - '0');
            // The limit lets 2147483648 through because it is valid with a minus sign; the range
            // test after the loop rejects it without one.
            if (magnitude > int64_t{1} << 31)
                overflow = true;
        }
    }
    int64_t signedValue = negative ? -magnitude : magnitude;
    if (overflow || signedValue > std::numeric_limits<int32_t>::max() ||
        signedValue < std::numeric_limits<int32_t>::min())
        return ParseStatus::OutOfRange;
    out = static_cast<int32_t>(signedValue);
    return ParseStatus::Ok;
}

// Call only with a failed status: anything except OutOfRange is reported as malformed.
[[noreturn]] void ThrowFor(ParseStatus status, std::string_view what, std::string_view value)
{
    std::string message = std::string(what) + ": \"" + std::string(value) + "\"";
    if (status == ParseStatus::OutOfRange)
        throw std::out_of_range("value out of range for " + message);
    throw std::invalid_argument("malformed " + message);
}

} // namespace

bool ZindleString::Compare(std::string_view a, std::string_view b) noexcept
{
    return a.size() == b.size() && a.compare(b) == 0;
}

bool ZindleString::StartsWith(std::string_view str, std::string_view sub) noexcept
{
    return str.size() >= sub.size() && str.compare(0, sub.size(), sub) == 0;
}

// The size test must come first, as the subtraction would wrap around for a longer sub. An empty
// sub matches every string.
bool ZindleString::EndsWith(std::string_view str, std::string_view sub) noexcept
{
    return str.size() >= sub.size() && str.compare(str.size() - sub.size(), sub.size(), sub) == 0;
}

// An empty text is found in every input, even an empty one.
bool ZindleString::Contains(std::string_view input, std::string_view text) noexcept
{
    return input.find(text) != std::string_view::npos;
}

std::string ZindleString::Replace(std::string_view input, char letterToReplace, char letterToReplaceWith)
{
    std::string out(input);
    for (char& c : out)
        if (c == letterToReplace)
            c = letterToReplaceWith;
    return out;
}

// Throws std::invalid_argument for malformed text and std::out_of_range for overflow; an underflow
// returns a signed zero.
float ZindleString::ParseFloat(std::string_view value)
{
    float out = 0.0f;
    ParseStatus status = ParseFloatText(value, out);
    if (status != ParseStatus::Ok)
        ThrowFor(status, "float", value);
    return out;
}

int32_t ZindleString::ParseInt(std::string_view value)
{
    int32_t out = 0;
    ParseStatus status = ParseIntText(value, out);
    if (status != ParseStatus::Ok)
        ThrowFor(status, "integer", value);
    return out;
}

// The parser builds a std::string, which may throw, so the catch is needed to keep the noexcept
// promise.
std::optional<float> ZindleString::TryParseFloat(std::string_view value) noexcept
{
    try {
        float out = 0.0f;
        if (ParseFloatText(value, out) == ParseStatus::Ok)
            return out;
    } catch (...) {
        // Only an allocation failure can land here.
    }
    return std::nullopt;
}

// Needs no try block, since the integer parser works on the view without allocating.
std::optional<int32_t> ZindleString::TryParseInt(std::string_view value) noexcept
{
    int32_t out = 0;
    if (ParseIntText(value, out) == ParseStatus::Ok)
        return out;
    return std::nullopt;
}

} // namespace korvan
