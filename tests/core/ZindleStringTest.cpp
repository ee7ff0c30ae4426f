/*
 * Pins the results of the string helpers: case-sensitive comparison, searching and character
 * replacement, then number parsing that throws or, in its Try form, gives an empty optional.
 * Malformed text must raise invalid_argument and a well-formed number too large for the type
 * out_of_range, so the two kinds of bad input sit in separate tables. The last test repeats a few
 * parses while a CommaLocale object holds the process-wide locales at comma-decimal settings. Its
 * destructor undoes that, so it has to stay in scope for as long as the parses run.
 */
#include "core/ZindleString.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <locale>
#include <optional>
#include <stdexcept>

#include <unistd.h>

using korvan::ZindleString;

namespace {

// A C++ locale that writes and reads numbers the way comma-decimal cultures
// do, to show that parsing never consults the process locale.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // One character of value 3: groups of three digits, repeated to the left, so 1234567 is
    // written 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

// Asks the C library which decimal point is in force, because a locale can load successfully and
// still use a point.
bool CNumbersUseAComma()
{
    const std::lconv* conv = std::localeconv();
    return conv && conv->decimal_point && conv->decimal_point[0] == ',';
}

// Sets the C++ global locale and the C numeric locale to comma-decimal ones.
// The C locale is an installed one, or else one compiled into a temporary
// folder with localedef (the C library looks in LOCPATH on every
// setlocale); a machine with neither runs with the C++ locale only.
class CommaLocale {
public:
    // The new locale owns the facet and deletes it with its last user. Having no name, it leaves
    // the C library's locale alone when made global, which is why LC_NUMERIC is set separately
    // below.
    CommaLocale() : previous_(std::locale::global(std::locale(std::locale::classic(), new CommaDecimal)))
    {
        // Returning from this loop leaves folder_ empty, which tells the destructor that LOCPATH
        // was never touched.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
            if (std::setlocale(LC_NUMERIC, name) && CNumbersUseAComma())
                return;
        folder_ = std::filesystem::temp_directory_path() / ("korvan-locale-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (folder_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        (void)std::system(command.c_str()); // judged by whether the locale then loads
        // Copied before setenv, which may invalidate the pointer getenv returned. The optional
        // keeps "unset" apart from "set to an empty value".
        if (const char* locpath = std::getenv("LOCPATH"))
            previousLocpath_ = locpath;
        ::setenv("LOCPATH", folder_.c_str(), 1);
        // A failed setlocale changes nothing, so a locale tried in the loop that loaded without a
        // comma could still be in force; "C" gives a known fallback.
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || !CNumbersUseAComma())
            std::setlocale(LC_NUMERIC, "C");
    }
    ~CommaLocale()
    {
        std::locale::global(previous_);
        // Comes after the global locale is restored, since restoring a named one also sets the C
        // locale. LC_NUMERIC thus ends as "C", the setting a program starts with.
        std::setlocale(LC_NUMERIC, "C");
        if (!folder_.empty()) {
            if (previousLocpath_)
                ::setenv("LOCPATH", previousLocpath_->c_str(), 1);
            else
                ::unsetenv("LOCPATH");
            // The error_code overload reports failure without throwing; an exception leaving a
            // destructor would end the process.
            std::error_code ec;
            std::filesystem::remove_all(folder_, ec);
        }
    }

private:
    std::locale previous_;
    // Empty unless the constructor had to compile a locale and change LOCPATH.
    std::filesystem::path folder_;
    std::optional<std::string> previousLocpath_;
};

TEST(ZindleString, OrdinalTests)
{
    EXPECT_TRUE(ZindleString::Compare("abc", "abc"));
    EXPECT_FALSE(ZindleString::Compare("abc", "abC"));
    EXPECT_FALSE(ZindleString::Compare("abc", "abcd"));
    EXPECT_TRUE(ZindleString::Compare("", ""));

    EXPECT_TRUE(ZindleString::StartsWith("abc", ""));
    EXPECT_FALSE(ZindleString::StartsWith("ab", "abc"));
    EXPECT_TRUE(ZindleString::StartsWith("abc", "ab"));
    EXPECT_FALSE(ZindleString::StartsWith("abc", "Ab"));

    EXPECT_TRUE(ZindleString::EndsWith("abc", ""));
    EXPECT_TRUE(ZindleString::EndsWith("abc", "bc"));
    // A suffix longer than the text is a plain mismatch, not an error.
    EXPECT_FALSE(ZindleString::EndsWith("bc", "abc"));
    EXPECT_FALSE(ZindleString::EndsWith("abc", "bC"));

    EXPECT_TRUE(ZindleString::Contains("aab", "ab"));
    EXPECT_TRUE(ZindleString::Contains("aab", ""));
    EXPECT_TRUE(ZindleString::Contains("", ""));
    EXPECT_FALSE(ZindleString::Contains("aab", "ba"));

    EXPECT_EQ(ZindleString::Replace("a/b/c", '/', '.'), "a.b.c");
    EXPECT_EQ(ZindleString::Replace("", '/', '.'), "");
}

struct FloatCase {
    const char* text;
    float expected;
};

TEST(ZindleString, ParseFloatAcceptsTheCultureForms)
{
    // Commas in the integer part are dropped without checking groups of three, so "12,34" is 1234,
    // and "1,000e2" is 1000 × 100 = 100000. Surrounding whitespace is ignored. A value too small
    // for a float, such as 1e-50, becomes zero and is no range error.
    const FloatCase cases[] = {
        {"0", 0.0f},          {"1.5", 1.5f},           {"-1.5", -1.5f},       {"+2.25", 2.25f},
        {"  3.5\t", 3.5f},    {"\n-4\r\n", -4.0f},     {".5", 0.5f},          {"5.", 5.0f},
        {"1,234.5", 1234.5f}, {"1,234,567", 1234567.0f}, {"12,34", 1234.0f},  {"1e3", 1000.0f},
        {"1.5E-2", 0.015f},   {"-2.5e+2", -250.0f},    {"1,000e2", 100000.0f}, {"007.25", 7.25f},
        {"3.4028234e38", std::numeric_limits<float>::max()}, {"1e-50", 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(ZindleString::ParseFloat(c.text), c.expected) << c.text;

    EXPECT_TRUE(std::isinf(ZindleString::ParseFloat("Infinity")));
    EXPECT_LT(ZindleString::ParseFloat("-\xE2\x88\x9E"), 0.0f);
    // NaN compares unequal even to itself, so it needs isnan and cannot go in the table.
    EXPECT_TRUE(std::isnan(ZindleString::ParseFloat("NaN")));
}

TEST(ZindleString, ParseFloatRejectsMalformedText)
{
    // A comma needs a digit before it and may not follow the point, so ",5" and "1,5.2,0" both
    // fail. An exponent needs digits, and whitespace inside the number is refused. "inf" fails
    // although "Infinity" is accepted.
    for (const char* text : {"", "   ", "-", "+", ".", "1.2.3", "1,5.2,0", ",5", "1e", "1e+", "e5", "1 2",
                             "1.5f", "0x10", "--1", "+-1", "1.5-", "abc", "1;5", "inf", "1.5 e3", "(1)"}) {
        EXPECT_THROW(ZindleString::ParseFloat(text), std::invalid_argument) << text;
        EXPECT_FALSE(ZindleString::TryParseFloat(text).has_value()) << text;
    }
    // Range is judged on the whole value: "1,000,000e35" is 1e41, past the float limit of about
    // 3.4e38, though its digits alone would fit.
    for (const char* text : {"3.5e38", "-1e39", "1e400", "1,000,000e35"}) {
        EXPECT_THROW(ZindleString::ParseFloat(text), std::out_of_range) << text;
        EXPECT_FALSE(ZindleString::TryParseFloat(text).has_value()) << text;
    }
}

TEST(ZindleString, ParseInt)
{
    struct IntCase {
        const char* text;
        int32_t expected;
    };
    // Leading zeros do not count towards overflow, so the long last entry is simply 1.
    const IntCase good[] = {{"0", 0},          {"42", 42},   {"-42", -42}, {"+7", 7}, {"  12 ", 12}, {"007", 7},
                            {"2147483647", 2147483647}, {"-2147483648", std::numeric_limits<int32_t>::min()},
                            {"000000000000000000001", 1}};
    for (const auto& c : good)
        EXPECT_EQ(ZindleString::ParseInt(c.text), c.expected) << c.text;

    // Integers take no group commas: "1,000" fails here although ParseFloat accepts that form.
    for (const char* text : {"", " ", "-", "1.0", "1,000", "1e3", "0x10", "12a", "1 2", "--1", "\xE2\x88\x9E"})
        EXPECT_THROW(ZindleString::ParseInt(text), std::invalid_argument) << text;
    // The first two lie one step beyond each end of the 32-bit range.
    for (const char* text : {"2147483648", "-2147483649", "99999999999999999999999"})
        EXPECT_THROW(ZindleString::ParseInt(text), std::out_of_range) << text;
    EXPECT_FALSE(ZindleString::TryParseInt("2147483648").has_value());
    // An empty optional never equals a number, so this also checks that parsing succeeded.
    EXPECT_EQ(ZindleString::TryParseInt(" -5 "), -5);
}

TEST(ZindleString, ParsingIgnoresACommaDecimalLocale)
{
    CommaLocale comma;
    if (CNumbersUseAComma())
        EXPECT_FLOAT_EQ(std::strtof("1,5", nullptr), 1.5f); // the C library itself now reads commas
    else
        std::cout << "[ note     ] no comma-decimal C locale could be made; the C++ locale alone is set\n";
    EXPECT_FLOAT_EQ(ZindleString::ParseFloat("1.5"), 1.5f);
    EXPECT_FLOAT_EQ(ZindleString::ParseFloat("1,234.75"), 1234.75f);
    // The comma stays a group separator and is dropped, giving 15, where the C library's strtof
    // may now read 1.5.
    EXPECT_FLOAT_EQ(ZindleString::ParseFloat("1,5"), 15.0f);
    // A parser that followed the locale would read this as 1234.5. Here the comma comes after the
    // point, so the text is malformed.
    EXPECT_THROW(ZindleString::ParseFloat("1.234,5"), std::invalid_argument);
    EXPECT_EQ(ZindleString::ParseInt("-12"), -12);
    EXPECT_THROW(ZindleString::ParseInt("1.000"), std::invalid_argument);
}

} // namespace
