/*
 * Checks how Parser cuts source text into tokens and what it does with a string that is never
 * closed. Tokens converts each token back to UTF-8, so the table can hold the expected pieces as
 * byte literals; the last test goes through a Parser object instead of the static call.
 */
#include "ScriptTestSupport.h"

#include "script/Parser.h"

#include <gtest/gtest.h>

namespace korvan::script::test {
namespace {

std::vector<std::string> Tokens(const std::string& source)
{
    std::vector<std::string> out;
    for (const auto& token : Parser::Tokenize(source)) {
        out.push_back(Unicode::ToUtf8(token));
    }
    return out;
}

struct TokenCase {
    const char* source;
    std::vector<std::string> tokens;
};

TEST(TokenizerTest, CutsSourceIntoTheTokenShapes)
{
    // Two-character operators are taken from the left, so a===b gives == and then =, while =< is
    // no operator and splits. A number takes one point and no exponent: 1.5.2 gives 1.5, a point
    // and 2. An underscore continues a word but does not begin one.
    const std::vector<TokenCase> cases = {
        {"", {}},
        {" \t\r\n  ", {}},
        {"int x=5;", {"int", "x", "=", "5", ";"}},
        {"a<=b", {"a", "<=", "b"}},
        {"a=<b", {"a", "=", "<", "b"}},
        {"a===b", {"a", "==", "=", "b"}},
        {"a!=b>=c", {"a", "!=", "b", ">=", "c"}},
        {"1.5.2", {"1.5", ".", "2"}},
        {"1.", {"1."}},
        {"12abc", {"12", "abc"}},
        {"x_1", {"x_1"}},
        {"_x", {"_", "x"}},
        {"\"a b\"", {"\"a b\""}},
        {"\"\"x", {"\"\"", "x"}},
        {"a&&b||c^d", {"a", "&", "&", "b", "|", "|", "c", "^", "d"}},
        {"f(a,[1]){}:;", {"f", "(", "a", ",", "[", "1", "]", ")", "{", "}", ":", ";"}},
        {"-5 - -x", {"-", "5", "-", "-", "x"}},
        {"1e5", {"1", "e5"}},
        {"caf\xC3\xA9 \xCE\xB5\xCE\xBB \xD0\xB4x", {"caf\xC3\xA9", "\xCE\xB5\xCE\xBB", "\xD0\xB4x"}},
        // A non-breaking space and an ideographic space are white space too.
        {"x\xC2\xA0y\xE3\x80\x80z", {"x", "y", "z"}},
        // Letters beyond the basic plane form words; other symbols stay whole.
        {"\xF0\x9D\x90\x80" "b \xF0\x9F\x98\x80", {"\xF0\x9D\x90\x80" "b", "\xF0\x9F\x98\x80"}},
        // Arabic-Indic digits are digits.
        {"\xD9\xA3\xD9\xA4+1", {"\xD9\xA3\xD9\xA4", "+", "1"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tokens(c.source), c.tokens) << c.source;
    }
}

TEST(TokenizerTest, UnclosedStringIsRefused)
{
    EXPECT_EQ(ErrorOf([] { Parser::Tokenize(std::string("\"abc")); }), "mis-matched string quotes");
    // The first string here closes, so the error must come from the quote left open at the end.
    EXPECT_EQ(ErrorOf([] { Parser::Tokenize(std::string("x = \"a\" + \"b")); }), "mis-matched string quotes");
}

TEST(TokenizerTest, TokenizeSourceFillsTheParser)
{
    Parser parser;
    parser.TokenizeSource("int x;");
    EXPECT_EQ(parser.token.size(), 3u);
    EXPECT_EQ(parser.tp, 0u);
}

} // namespace
} // namespace korvan::script::test
