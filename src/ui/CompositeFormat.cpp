/*
 * Expands composite formats such as "{0,-8:N2}" using the separators and minus sign of a
 * CultureInfo. TryFormat walks the text and gives each item to FormatValue, which returns strings
 * as they are and wraps numbers in a NumberValue. FormatNumber then chooses between a standard
 * letter format and a custom pattern; those with fixed decimals share Decimal, a number already
 * rounded to digit strings. A nullopt from any of these steps passes up to TryFormat, so one bad
 * item refuses the whole text and no partial result is returned.
 */
#include "ui/CompositeFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace korvan {

namespace {

// A number as decimal digits: sign, integer digits (no leading zeros, "0"
// for zero) and fraction digits.
struct Decimal {
    // Can be set while the digits are all zero, as for -0.001 rounded to two decimals, so code
    // that writes the sign also checks IsZero.
    bool negative = false;
    std::string integer = "0";
    std::string fraction;
    bool IsZero() const
    {
        for (char c : integer)
            if (c != '0')
                return false;
        for (char c : fraction)
            if (c != '0')
                return false;
        return true;
    }
};

std::string UnsignedDigits(uint64_t v)
{
    // The longest value, 2^64 - 1, has 20 decimal digits, so the conversion cannot run out of
    // room.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// Magnitude of a signed value without overflow at the minimum.
uint64_t Magnitude(int64_t v)
{
    // For the minimum, v + 1 can be negated without overflow, and the missing unit is added back
    // as unsigned, giving 2^63.
    return v < 0 ? static_cast<uint64_t>(-(v + 1)) + 1u : static_cast<uint64_t>(v);
}

// Adds one unit in the last place of a digit string; true when it carried out.
bool IncrementDigits(std::string& digits)
{
    // Works from the last digit: "199" becomes "200" and returns false, while "99" becomes "00"
    // and returns true, leaving the caller to put the 1 in front. An empty string returns true, so
    // with no decimals the carry goes straight to the integer digits.
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return false;
        }
    }
    return true;
}

// A finite double rounded to `decimals` fraction digits, midpoints away from zero.
Decimal RoundDouble(double v, int decimals)
{
    Decimal d;
    d.negative = std::signbit(v);
    const double x = std::fabs(v);
    // Extra digits past the wanted ones so that the rounding digit reflects
    // the exact binary value (to_chars rounds correctly at its precision).
    const int guard = 20;
    // The largest double has 309 integer digits; the rest of the 400 covers the point and the
    // guard digits. Callers must keep `decimals` within MAX_PRECISION.
    char buf[400 + 2 * CompositeFormat::MAX_PRECISION];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals + guard);
    std::string text = res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0");
    const size_t dot = text.find('.');
    std::string integer = dot == std::string::npos ? text : text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    fraction.resize(static_cast<size_t>(decimals + guard), '0');
    // One digit decides: 2.5 to no decimals gives 3, but 2.675 to two decimals gives 2.67, because
    // its binary value lies just below the midpoint.
    const bool roundUp = fraction[static_cast<size_t>(decimals)] >= '5';
    fraction.resize(static_cast<size_t>(decimals));
    if (roundUp) {
        // The integer is touched only when the fraction carries out. For 9.999 to two decimals,
        // "99" becomes "00", "9" becomes "0", and the inserted 1 makes 10.00.
        if (IncrementDigits(fraction) && IncrementDigits(integer))
            integer.insert(integer.begin(), '1');
    }
    const size_t nz = integer.find_first_not_of('0');
    integer = nz == std::string::npos ? "0" : integer.substr(nz);
    d.integer = integer;
    d.fraction = fraction;
    return d;
}

Decimal FromInteger(bool negative, uint64_t magnitude, int decimals)
{
    Decimal d;
    d.negative = negative && magnitude != 0;
    d.integer = UnsignedDigits(magnitude);
    d.fraction.assign(static_cast<size_t>(decimals), '0');
    return d;
}

std::string Grouped(const std::string& integer, const std::string& separator)
{
    std::string out;
    const size_t n = integer.size();
    for (size_t i = 0; i < n; ++i) {
        // A separator goes in where a multiple of three digits remains: "1234567" gets one before
        // the 2 and one before the 5.
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += integer[i];
    }
    return out;
}

// Value classification used by every format.
struct NumberValue {
    // Says which one of the fields below holds the value. Integers keep their own fields because a
    // double is exact only up to 2^53.
    enum class Kind { Signed, Unsigned, Float, Double } kind;
    int64_t s = 0;
    uint64_t u = 0;
    double d = 0;
    float f = 0;

    bool IsInteger() const { return kind == Kind::Signed || kind == Kind::Unsigned; }
    double AsDouble() const
    {
        switch (kind) {
        case Kind::Signed: return static_cast<double>(s);
        case Kind::Unsigned: return static_cast<double>(u);
        case Kind::Float: return static_cast<double>(f);
        case Kind::Double: return d;
        }
        return 0;
    }
    bool Negative() const { return kind == Kind::Signed ? s < 0 : kind == Kind::Unsigned ? false : std::signbit(AsDouble()); }
};

Decimal ToDecimal(const NumberValue& n, int decimals)
{
    // Integers do not pass through double here, so large ones keep all their digits.
    if (n.kind == NumberValue::Kind::Signed)
        return FromInteger(n.s < 0, Magnitude(n.s), decimals);
    if (n.kind == NumberValue::Kind::Unsigned)
        return FromInteger(false, n.u, decimals);
    return RoundDouble(n.AsDouble(), decimals);
}

std::string NonFinite(double v)
{
    if (std::isnan(v))
        return "NaN";
    return v < 0 ? "-\xE2\x88\x9E" : "\xE2\x88\x9E"; // ∞
}

// Precision digits after a standard format letter; -1 when absent, -2 when malformed.
int ParsePrecision(std::string_view digits)
{
    if (digits.empty())
        return -1;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -2;
        value = value * 10 + (c - '0');
        // Checked after each digit, so a long run of digits is refused before `value` can
        // overflow. The -2 makes FormatNumber try the text as a custom pattern.
        if (value > CompositeFormat::MAX_PRECISION)
            return -2;
    }
    return value;
}

std::string WithSign(const Decimal& d, std::string body, const CultureInfo& culture)
{
    // A value that rounds to zero loses its sign: -0.001 as F2 is "0.00".
    if (d.negative && !d.IsZero())
        return culture.negativeSign + body;
    return body;
}

// The shortest text of a floating-point value: fixed notation, or
// scientific ("1E+15", "1E-05") for very large and very small values.
template <class T>
std::string Shortest(T v, const CultureInfo& culture)
{
    if (!std::isfinite(v))
        return NonFinite(static_cast<double>(v));
    // Also catches negative zero, which is shown without a sign.
    if (v == 0)
        return "0";
    char buf[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same T. That is
    // why a float is not widened first: 0.1f gives "0.1" and not the longer digits of its double.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string sci(buf, res.ptr); // "-1.2345e+05"
    bool negative = false;
    size_t pos = 0;
    if (sci[0] == '-') {
        negative = true;
        pos = 1;
    }
    const size_t e = sci.find('e');
    // The text is taken apart into bare digits and an exponent, so 123.45 becomes "12345" and 2,
    // and the layout below only has to place the point.
    std::string mantissa = sci.substr(pos, e - pos);
    const int exponent = std::stoi(sci.substr(e + 1));
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string body;
    // 0.0001 has exponent -4 and stays fixed, while 0.00001 becomes "1E-05"; at the other end
    // 1E+15 is the first power of ten in scientific form.
    if (exponent >= 15 || exponent < -4) {
        body = digits.substr(0, 1);
        if (digits.size() > 1)
            body += culture.decimalSeparator + digits.substr(1);
        const int ae = exponent < 0 ? -exponent : exponent;
        body += exponent < 0 ? "E-" : "E+";
        if (ae < 10)
            body += '0';
        body += std::to_string(ae);
    } else if (exponent < 0) {
        // 0.00123 has digits "123" and exponent -3, so two zeros follow the point.
        body = "0" + culture.decimalSeparator + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        const size_t intLen = static_cast<size_t>(exponent) + 1;
        // With exponent 3 the integer part has four digits: 1500 arrives as "15" and is filled up
        // with two zeros, while 1234.5 is split after the 4.
        if (digits.size() <= intLen) {
            body = digits + std::string(intLen - digits.size(), '0');
        } else {
            body = digits.substr(0, intLen) + culture.decimalSeparator + digits.substr(intLen);
        }
    }
    return negative ? culture.negativeSign + body : body;
}

std::optional<std::string> StandardFormat(const NumberValue& n, char letter, int precision,
                                          const CultureInfo& culture)
{
    const char upper = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
    // Infinities and NaN are answered before the switch, because the digit code below expects
    // finite values. The integer-only letters D and X refuse them.
    if (!n.IsInteger() && !std::isfinite(n.AsDouble()))
        return (upper == 'D' || upper == 'X') ? std::nullopt : std::optional<std::string>(NonFinite(n.AsDouble()));
    switch (upper) {
    case 'N':
    case 'F': {
        const int decimals = precision < 0 ? 2 : precision;
        Decimal d = ToDecimal(n, decimals);
        std::string body = upper == 'N' ? Grouped(d.integer, culture.groupSeparator) : d.integer;
        if (decimals > 0)
            body += culture.decimalSeparator + d.fraction;
        return WithSign(d, std::move(body), culture);
    }
    case 'D': {
        if (!n.IsInteger())
            return std::nullopt;
        Decimal d = ToDecimal(n, 0);
        std::string body = d.integer;
        // Padding comes before the sign, so the precision counts digits only: -42 as D5 is
        // "-00042".
        if (precision > 0 && body.size() < static_cast<size_t>(precision))
            body.insert(0, static_cast<size_t>(precision) - body.size(), '0');
        return WithSign(d, std::move(body), culture);
    }
    case 'X': {
        if (!n.IsInteger())
            return std::nullopt;
        // Negative values show their 64-bit two's complement, so -1 gives sixteen F digits. The
        // precision is a minimum width and cuts nothing off.
        const uint64_t bits = n.kind == NumberValue::Kind::Signed ? static_cast<uint64_t>(n.s) : n.u;
        char buf[24];
        auto res = std::to_chars(buf, buf + sizeof buf, bits, 16);
        std::string body(buf, res.ptr);
        if (precision > 0 && body.size() < static_cast<size_t>(precision))
            body.insert(0, static_cast<size_t>(precision) - body.size(), '0');
        // to_chars writes lower-case digits; the case of the format letter chooses the output's.
        if (letter == 'X')
            for (char& c : body)
                if (c >= 'a' && c <= 'f')
                    c = static_cast<char>(c - 'a' + 'A');
        return body;
    }
    case 'G': {
        if (n.kind == NumberValue::Kind::Signed)
            return WithSign(FromInteger(n.s < 0, Magnitude(n.s), 0), UnsignedDigits(Magnitude(n.s)), culture);
        if (n.kind == NumberValue::Kind::Unsigned)
            return UnsignedDigits(n.u);
        return n.kind == NumberValue::Kind::Float ? Shortest(n.f, culture) : Shortest(n.d, culture);
    }
    default:
        return std::nullopt;
    }
}

// A custom numeric pattern: literal text around one run of "0", "#", ","
// and "." placeholders; quoted text and "\x" escapes are literal.
std::optional<std::string> CustomFormat(const NumberValue& n, std::string_view format, const CultureInfo& culture)
{
    // The scan sorts the format into three parts: "$#,##0.00 USD" gives the prefix "$", the
    // pattern "#,##0.00" and the suffix " USD".
    std::string prefix, suffix, pattern;
    bool inPattern = false, afterPattern = false;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        const bool placeholder = c == '0' || c == '#' || c == '.' || c == ',';
        if (placeholder) {
            const bool digitAhead = format.find_first_of("0#", i) != std::string_view::npos;
            if (c == ',' || c == '.') {
                // In "0 pcs." the last point is such text and goes to the suffix.
                if (!inPattern && !digitAhead) {
                    // A comma or point with no digit placeholder after it is text.
                    (afterPattern ? suffix : prefix) += c;
                    continue;
                }
                if (inPattern && !digitAhead) {
                    // Trailing commas scale; a trailing point shows no decimals.
                    pattern += c;
                    continue;
                }
            }
            if (afterPattern)
                return std::nullopt; // text between two runs of digits
            inPattern = true;
            pattern += c;
            continue;
        }
        // Sections, percent and per mille are refused, not copied as text, since showing the sign
        // without its effect would give a wrong number.
        if (c == ';' || c == '%' || format.substr(i).starts_with("\xE2\x80\xB0") /* per mille */)
            return std::nullopt;
        // Likewise for exponent notation; an E followed by anything else is ordinary text.
        if ((c == 'E' || c == 'e') && i + 1 < format.size() &&
            (format[i + 1] == '0' || format[i + 1] == '+' || format[i + 1] == '-'))
            return std::nullopt;
        std::string literal;
        if (c == '\\') {
            if (i + 1 >= format.size())
                return std::nullopt;
            literal = format[++i];
        } else if (c == '\'' || c == '"') {
            // The next quote of the same kind closes the text, and a backslash inside has no
            // special meaning. Moving `i` to the closing quote lets the loop step past it.
            const size_t close = format.find(c, i + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            literal = std::string(format.substr(i + 1, close - i - 1));
            i = close;
        } else {
            literal = c;
        }
        // The first literal after the placeholders closes the pattern; later literals go to the
        // suffix.
        if (inPattern) {
            inPattern = false;
            afterPattern = true;
        }
        (afterPattern ? suffix : prefix) += literal;
    }
    if (pattern.find_first_of("0#") == std::string::npos)
        return std::nullopt;

    const size_t dot = pattern.find('.');
    std::string intPattern = dot == std::string::npos ? pattern : pattern.substr(0, dot);
    const std::string fracPattern = dot == std::string::npos ? std::string() : pattern.substr(dot + 1);
    // Commas right before the point (or the end) divide by 1000 each.
    int scale = 0;
    // "0,,.0" has two such commas, so 2500000 is shown as "2.5". They are removed first so that
    // they do not switch on grouping below.
    while (!intPattern.empty() && intPattern.back() == ',') {
        intPattern.pop_back();
        ++scale;
    }
    const bool grouping = intPattern.find(',') != std::string::npos;
    // The minimum integer digits run from the first "0" to the point.
    int minInt = 0;
    const size_t firstZero = intPattern.find('0');
    if (firstZero != std::string::npos) {
        // A "#" after the first "0" counts as well: "#,##0" needs one digit, "0###" four.
        for (size_t i = firstZero; i < intPattern.size(); ++i)
            if (intPattern[i] == '0' || intPattern[i] == '#')
                ++minInt;
    }
    int minFrac = 0, maxFrac = 0;
    {
        // The last "0" sets how many decimals must show, and all placeholders together how many
        // may. "0.0#" therefore gives 1 and 2: 1.5 stays "1.5" and 1.256 becomes "1.26".
        int lastZero = -1, count = 0;
        for (char c : fracPattern) {
            if (c == '0' || c == '#') {
                ++count;
                if (c == '0')
                    lastZero = count;
            }
        }
        maxFrac = count;
        minFrac = lastZero < 0 ? 0 : lastZero;
    }
    // Keeps maxFrac within what RoundDouble's buffer is sized for and bounds the zero padding.
    if (maxFrac > CompositeFormat::MAX_PRECISION || minInt > CompositeFormat::MAX_PRECISION)
        return std::nullopt;

    NumberValue scaled = n;
    if (scale > 0) {
        // Only scaled integers go through double, so above 2^53 they may lose their last digits.
        scaled.kind = NumberValue::Kind::Double;
        scaled.d = n.AsDouble() / std::pow(1000.0, scale);
    }
    if (!scaled.IsInteger() && !std::isfinite(scaled.AsDouble()))
        return NonFinite(scaled.AsDouble());
    Decimal d = ToDecimal(scaled, maxFrac);
    std::string fraction = d.fraction;
    // Rounding produced maxFrac digits; zeros beyond the required ones are dropped again.
    while (static_cast<int>(fraction.size()) > minFrac && fraction.back() == '0')
        fraction.pop_back();
    // A zero integer part shows only if the pattern asks for it: 0.5 is ".5" with "#.##" and "0.5"
    // with "0.##".
    std::string integer = d.integer == "0" ? std::string() : d.integer;
    if (static_cast<int>(integer.size()) < minInt)
        integer.insert(0, static_cast<size_t>(minInt) - integer.size(), '0');
    // Grouping follows the zero padding, so 12 with "0,000" becomes "0,012".
    std::string body = grouping ? Grouped(integer, culture.groupSeparator) : integer;
    if (!fraction.empty())
        body += culture.decimalSeparator + fraction;
    std::string out = prefix + body + suffix;
    // The sign goes before the prefix: -5 with "$0" is "-$5".
    if (d.negative && !d.IsZero())
        out = culture.negativeSign + out;
    return out;
}

std::optional<std::string> FormatNumber(const NumberValue& n, std::string_view format, const CultureInfo& culture)
{
    if (format.empty())
        return StandardFormat(n, 'G', -1, culture);
    const char c = format[0];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (letter) {
        // "N2" is a letter with a precision, but "pts 0" is not, so it falls through to the custom
        // pattern and shows 5 as "pts 5".
        const int precision = ParsePrecision(format.substr(1));
        if (precision != -2) {
            if (auto s = StandardFormat(n, c, precision, culture))
                return s;
            // A standard letter that does not apply (or is unknown) is refused.
            return std::nullopt;
        }
    }
    return CustomFormat(n, format, culture);
}

// Number of code points of a UTF-8 text (continuation bytes not counted).
size_t CodePoints(std::string_view s)
{
    size_t n = 0;
    // Continuation bytes have the form 10xxxxxx, so a two-byte letter such as é counts once.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace

std::optional<std::string> CompositeFormat::FormatValue(const FormatArg& value, std::string_view format,
                                                        const CultureInfo& culture)
{
    const auto& v = value.value();
    // A string argument ignores its item format, even one that a number would refuse.
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    NumberValue n{};
    if (const auto* i = std::get_if<int64_t>(&v)) {
        n.kind = NumberValue::Kind::Signed;
        n.s = *i;
    } else if (const auto* u = std::get_if<uint64_t>(&v)) {
        n.kind = NumberValue::Kind::Unsigned;
        n.u = *u;
    } else if (const auto* f = std::get_if<float>(&v)) {
        n.kind = NumberValue::Kind::Float;
        n.f = *f;
    } else {
        n.kind = NumberValue::Kind::Double;
        n.d = std::get<double>(v);
    }
    return FormatNumber(n, format, culture);
}

std::optional<std::string> CompositeFormat::TryFormat(std::string_view format, std::span<const FormatArg> args,
                                                      const CultureInfo& culture)
{
    std::string out;
    out.reserve(format.size() + 16);
    const size_t n = format.size();
    size_t i = 0;
    auto skipSpaces = [&] {
        while (i < n && format[i] == ' ')
            ++i;
    };
    while (i < n) {
        const char c = format[i];
        // A closing brace outside an item must be doubled; a single one refuses the text.
        if (c == '}') {
            if (i + 1 < n && format[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            return std::nullopt;
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        ++i;
        // Index.
        if (i >= n || format[i] < '0' || format[i] > '9')
            return std::nullopt;
        int index = 0;
        while (i < n && format[i] >= '0' && format[i] <= '9') {
            index = index * 10 + (format[i] - '0');
            // Tested inside the loop, so the index cannot overflow however many digits follow.
            if (index >= MAX_INDEX)
                return std::nullopt;
            ++i;
        }
        skipSpaces();
        // Alignment.
        int alignment = 0;
        if (i < n && format[i] == ',') {
            ++i;
            skipSpaces();
            bool left = false;
            if (i < n && format[i] == '-') {
                left = true;
                ++i;
            }
            if (i >= n || format[i] < '0' || format[i] > '9')
                return std::nullopt;
            while (i < n && format[i] >= '0' && format[i] <= '9') {
                alignment = alignment * 10 + (format[i] - '0');
                if (alignment > MAX_ALIGNMENT)
                    return std::nullopt;
                ++i;
            }
            if (left)
                alignment = -alignment;
            skipSpaces();
        }
        // Format.
        std::string_view itemFormat;
        if (i < n && format[i] == ':') {
            const size_t start = ++i;
            // The item format ends at the first closing brace, so it cannot contain braces, not
            // even doubled ones.
            while (i < n && format[i] != '}') {
                if (format[i] == '{')
                    return std::nullopt;
                ++i;
            }
            itemFormat = format.substr(start, i - start);
        }
        if (i >= n || format[i] != '}')
            return std::nullopt;
        ++i;
        // An index without an argument refuses the text, while arguments that no item uses are
        // ignored.
        if (static_cast<size_t>(index) >= args.size())
            return std::nullopt;
        std::optional<std::string> text = FormatValue(args[static_cast<size_t>(index)], itemFormat, culture);
        if (!text)
            return std::nullopt;
        // A positive alignment pads on the left and a negative one on the right: 42 with "{0,5}"
        // gets three leading spaces, with "{0,-5}" three trailing ones. Longer text is not cut.
        const size_t width = static_cast<size_t>(alignment < 0 ? -alignment : alignment);
        const size_t length = CodePoints(*text);
        if (length < width) {
            if (alignment > 0)
                out.append(width - length, ' ');
            out += *text;
            if (alignment < 0)
                out.append(width - length, ' ');
        } else {
            out += *text;
        }
    }
    return out;
}

} // namespace korvan
