#include "script/Unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvan::script::test {
namespace {

struct Utf8Case {
    std::u16string utf16;
    std::string utf8;
};

TEST(UnicodeTest, ConvertsBetweenUtf16AndUtf8)
{
    const std::vector<Utf8Case> cases = {
        {u"", ""},
        {u"kick", "kick"},
        {u"\u007F", "\x7F"}, // the last one-byte form
        {u"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"}, // two bytes
        {u"\u07FF", "\xDF\xBF"},
        {u"\u20AC5", "\xE2\x82\xAC" "5"}, // three bytes
        {u"\uFFFD", "\xEF\xBF\xBD"},
        {u"\U0001F6F9", "\xF0\x9F\x9B\xB9"}, // a surrogate pair, four bytes
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Unicode::ToUtf8(c.utf16), c.utf8) << c.utf8;
        EXPECT_EQ(Unicode::ToUtf16(c.utf8), c.utf16) << c.utf8;
    }
}

TEST(UnicodeTest, InvalidTextBecomesReplacementCharacters)
{
    // A lone surrogate, either half.
    EXPECT_EQ(Unicode::ToUtf8(std::u16string(1, u'\xD800') + u"a"), "\xEF\xBF\xBD" "a");
    EXPECT_EQ(Unicode::ToUtf8(u"a" + std::u16string(1, u'\xDC00')), "a\xEF\xBF\xBD");
    // A cut-short sequence, an overlong form and an encoded surrogate.
    EXPECT_EQ(Unicode::ToUtf16("\xE2\x82"), u"\uFFFD");
    EXPECT_EQ(Unicode::ToUtf16("\xC0\xAF" "x"), u"\uFFFDx");
    EXPECT_EQ(Unicode::ToUtf16("\xED\xA0\x80"), u"\uFFFD");
}

} // namespace
} // namespace korvan::script::test
