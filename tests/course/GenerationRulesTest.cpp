/*
 * Pins down the text format of a generation grammar and the answers a parsed grammar gives about
 * choices, labels, hashes and symbols. The parsing tests turn a text into rules and compare the
 * Describe printout with a literal, so one string covers rule order, weights, conditions and modes
 * at once. The refusal tests parse into a grammar that already holds a rule and check that it
 * survives. Later tests query the parsed rules directly, passing states as bit sets whose bits
 * follow the order in which labels first appear in the text.
 */
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "course/GenerationRules.h"
#include "course/GrammarParseError.h"
#include "course/CourseTestSupport.h"

namespace korvan {
namespace {

using testing::Describe;
using testing::ParseGrammar;

// In the expected printout, % precedes a weight, ? precedes requirements/exclusions as bit sets,
// ?default marks the production without a condition in a conditional rule, and [n] holds the mode
// bits. The name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
struct TokenCase {
    const char* name;
    const char* text;
    const char* expected;
};

class GrammarTokenising : public ::testing::TestWithParam<TokenCase> {};

TEST_P(GrammarTokenising, ParsesAsExpected)
{
    const auto& c = GetParam();
    // The text has to parse, since the result is dereferenced straight away; texts that must be
    // refused belong in ErrorCase.
    EXPECT_EQ(Describe(*ParseGrammar(c.text)), c.expected);
}

// Labels get bits in order of first use: in ModeListForms a is 1, b is 2 and c is 4, so [a b]
// prints 3 and [c] prints 4. In Conditions, (a b !c) requires 1+2 and excludes 4, hence ?3/4. One
// blank separates symbols, so two blanks leave an empty symbol between them. The
// UnicodeWhiteSpaceIsTrimmed literal is split before A because the hex escape would otherwise take
// that letter as another digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, GrammarTokenising,
    ::testing::Values(
        TokenCase{"MixedLineEndings", "R\r\n\tA B\r\r\nS\n\tC", "R: %1 A B\nS: %1 C\n"},
        TokenCase{"CarriageReturnsOnly", "R\r\tA\r\rS\r\tB\r", "R: %1 A\nS: %1 B\n"},
        TokenCase{"TwoBlanksMakeAnEmptySymbol", "R\n\tA  B", "R: %1 A '' B\n"},
        TokenCase{"TabIsPartOfAToken", "R\n\tA\tB C", "R: %1 A\tB C\n"},
        TokenCase{"ModeListForms",
                  "R [a b]\n\tx\n\nS [ a ]\n\tx\n\nT [a] trailing\n\tx\n\nU []\n\tx\n\nV [ ]\n\tx\n\n"
                  "W [c]\n\tx\n\nX [a ]\n\tx",
                  "R[3]: %1 x\nS[1]: %1 x\nT[1]: %1 x\nU: %1 x\nV: %1 x\nW[4]: %1 x\nX[1]: %1 x\n"},
        TokenCase{"WeightsInEnAu", "R\n\t%2.5 A\n\t%1,000 B\n\t%.5 C\n\tD",
                  "R: %2.5 A | %1000 B | %0.5 C | %1 D\n"},
        TokenCase{"RepeatRanges", "R\n\tA:3 B:0-2 -C:2 :4 D:+1-2", "R: %1 A:3-3 B:0-2 -C:2-2 :4 D:1-2\n"},
        TokenCase{"Conditions", "R\n\t(a b !c) X\n\t(!a) Y\n\t() Z\n\t(a ) V\n\tW",
                  "R: ?3/4 X | ?0/1 Y | ?0/0 Z | ?1/0 V | ?default W\n"},
        TokenCase{"Comments", "# c\nR\n#x\n\t#y\n\tA\n\n# between\nS\n\t B", "R: %1 A\nS: %1 B\n"},
        TokenCase{"WeightOrConditionAlone", "R\n\t%1\n\t%2 A\n\nC\n\t(a)\n\tB", "R: %1 | %2 A\nC: ?1/0 | ?default B\n"},
        TokenCase{"HeaderWithoutProductions", "R\n\nS\n\tA", "R:\nS: %1 A\n"},
        TokenCase{"BlankLineBetweenRulesIsAHeader", "R\n\tA\n\n   \n\tB", "R: %1 A\n'': %1 B\n"},
        TokenCase{"UnicodeWhiteSpaceIsTrimmed", "R\n\t\xC2\xA0" "A B\xE3\x80\x80", "R: %1 A B\n"},
        TokenCase{"OnlyCommentsAndEmptyLines", "# only\n\n#x\n", ""},
        TokenCase{"PrefixesStayInTheName", "R\n\t*+Prop ^~|X -Y", "R: %1 *+Prop ^~|X -Y\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
    const char* name;
    const char* text;
    size_t line;
};

class GrammarParseErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(GrammarParseErrors, AreRefusedWithTheirLine)
{
    const auto& c = GetParam();
    GenerationRules g;
    // This rule brings in one label, k. Labels met in a refused text, such as a in
    // ConditionAfterUnconditional, must not stay in the state table, so its size is checked after
    // the failure as well.
    g.Parse("Kept\n\t(k) x");
    try {
        g.Parse(c.text);
        // FAIL leaves the test at once, so the checks on the kept grammar do not run if the text
        // was accepted.
        FAIL() << "parsed: " << c.text;
    } catch (const GrammarParseError& e) {
        EXPECT_EQ(e.Line(), c.line) << e.what();
    }
    // A refused text leaves the grammar as it was.
    EXPECT_EQ(Describe(g), "Kept: ?1/0 x\n");
    ASSERT_TRUE(g.States().has_value());
    EXPECT_EQ(g.States()->size(), 1u);
}

// CountAtTheIntegerLimit shows that the largest signed 32-bit value is itself refused, not just
// larger ones. A line of white space is an error inside a block, whereas after an empty line it is
// a header with an empty name.
INSTANTIATE_TEST_SUITE_P(
    Texts, GrammarParseErrors,
    ::testing::Values(ErrorCase{"DuplicateRule", "R\n\tA\n\nR\n\tB", 4},
                      ErrorCase{"DuplicateBlankLineRule", "   \n\tA\n\n  \n\tB", 4},
                      ErrorCase{"ConditionAfterUnconditional", "R\n\tA\n\t(a) B", 3},
                      ErrorCase{"WeightNotANumber", "R\n\t%x A", 2},
                      ErrorCase{"EmptyWeight", "R\n\t% A", 2},
                      ErrorCase{"WeightWithTwoPoints", "R\n\t%1.5.2 A", 2},
                      ErrorCase{"CountNotANumber", "R\n\tA:x", 2},
                      ErrorCase{"EmptyCount", "R\n\tA:", 2},
                      ErrorCase{"EmptyMaximum", "R\n\tA:1-", 2},
                      ErrorCase{"FractionalCount", "R\n\tA:1.5", 2},
                      ErrorCase{"CountBeyond32Bits", "R\n\tA:3000000000", 2},
                      ErrorCase{"WhiteSpaceLineInBlock", "R\n\tA\n   \n\tB", 3},
                      ErrorCase{"SingleTabLineInBlock", "R\n\tA\n\t\n\tB", 3},
                      ErrorCase{"LoneOpeningParenthesis", "R\n\t( a) B", 2},
                      ErrorCase{"NoClosingParenthesis", "R\n\t(a b", 2},
                      ErrorCase{"ModeListWithoutBracket", "R [a b\n\tx", 1},
                      ErrorCase{"ModeListOfOneCharacter", "R x\n\tA", 1},
                      ErrorCase{"RangeMinimumAboveMaximum", "R\n\tA:3-1", 2},
                      ErrorCase{"RangeWithNegativeMaximum", "R\n\tA:0--1", 2},
                      ErrorCase{"CountAtTheIntegerLimit", "R\n\tA:2147483647", 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct ChoiceCase {
    float value;
    int32_t state;
    const char* expected; // first symbol of the chosen production, "" for the empty one
};

// Parses the text once and asks rule R for a production per case. The rule reference points into
// g, so g has to outlive the loop, and the text must define R. An empty production has no first
// symbol, hence the check before front().
void ExpectChoices(const char* text, const std::vector<ChoiceCase>& cases)
{
    auto g = ParseGrammar(text);
    const ProductionRule& rule = *g->FindRule("R");
    for (const auto& c : cases) {
        const auto& production = rule.GetProduction(c.value, c.state);
        EXPECT_EQ(production.empty() ? std::string() : production.front().symbol, c.expected)
            << text << " at value " << c.value << " state " << c.state;
    }
}

TEST(ProductionChoice, WeightedBoundariesTakeTheEarlierProduction)
{
    ExpectChoices("R\n\t%1 a\n\t%0 b", {{0.0f, 0, "a"}, {0.5f, 0, "a"}, {1.0f, 0, "a"}});
    // A zero weight is still chosen at exactly 0, because that value meets its upper bound; 1e-7
    // is already past it.
    ExpectChoices("R\n\t%0 a\n\t%1 b", {{0.0f, 0, "a"}, {1e-7f, 0, "b"}, {1.0f, 0, "b"}});
    // The weights 1, 1 and 2 add up to 4, so a reaches to 0.25, b to 0.5 and c to 1.
    ExpectChoices("R\n\ta\n\tb\n\t%2 c", {{0.0f, 0, "a"},
                                         {0.25f, 0, "a"},
                                         {0.2500001f, 0, "b"},
                                         {0.5f, 0, "b"},
                                         {0.5000001f, 0, "c"},
                                         {1.0f, 0, "c"}});
    // A header without productions chooses nothing.
    ExpectChoices("R\n", {{0.5f, 0, ""}});
}

// With a as 1, b as 2 and c as 4, the first production whose requirements are all set and whose
// exclusions are all clear wins. State 3 satisfies both (a) and (b) and gets x; in the last
// grammar state 7 contains b, which rules out (a !b), so (b c) gives y.
TEST(ProductionChoice, ConditionalRulesFollowTheState)
{
    // (a) and (!a): every state chooses one of the two.
    ExpectChoices("R\n\t(a) x\n\t(!a) y", {{0.0f, 1, "x"}, {0.9f, 0, "y"}, {0.0f, 2, "y"}});
    // (a), (b) and no default: a state with neither gets the empty production.
    ExpectChoices("R\n\t(a) x\n\t(b) y", {{0.0f, 0, ""}, {0.0f, 2, "y"}, {0.0f, 3, "x"}});
    // Requirements and exclusions together; the default takes the rest.
    ExpectChoices("R\n\t(a !b) x\n\t(b c) y\n\tz",
                  {{0.0f, 1, "x"}, {0.0f, 3, "z"}, {0.0f, 6, "y"}, {0.0f, 7, "y"}, {0.0f, 0, "z"}});
}

TEST(GrammarLabels, BitsWrapAfterThirtyTwoLabels)
{
    // The loop writes 33 labels, one more than an int32_t has bits. The closing marks are added
    // when the text is put together.
    std::string labels;
    std::string modes;
    for (int i = 0; i <= 32; ++i) {
        labels += (i ? " l" : "(l") + std::to_string(i);
        modes += (i ? " m" : "[m") + std::to_string(i);
    }
    auto g = ParseGrammar("R " + modes + "]\n\t" + labels + ") A");

    // l31 lands on the sign bit, hence INT32_MIN, and l32 wraps round to the bit of l0, so the two
    // cannot be told apart.
    const std::vector<std::string> first{"l0"}, last{"l31"}, wrapped{"l32"};
    EXPECT_EQ(g->GetLogicState(first), 1);
    EXPECT_EQ(g->GetLogicState(last), INT32_MIN);
    EXPECT_EQ(g->GetLogicState(wrapped), 1);
    // All 32 bits set read as -1 in a signed integer.
    EXPECT_EQ((*g->FindRule("R")->conditions)[0].requirements, -1);
    EXPECT_EQ(g->FindRule("R")->mode, -1);
    EXPECT_EQ(g->Modes()->at("m32"), 1);
}

TEST(GrammarLabels, LookupsIgnoreUnknownLabelsAndCreateNone)
{
    auto g = ParseGrammar("R [a b]\n\t(s !t) x\n\ty");
    const std::vector<std::string> states{"t", "zz", "s"};
    EXPECT_EQ(g->GetLogicState(states), 3);
    EXPECT_EQ(g->States()->size(), 2u);

    // A leading ! moves a label's bit to the exclusions: a gives requirement 1 and !b exclusion 2.
    // The other entries contribute nothing.
    const std::vector<std::string> modes{"a", "!b", "zz", "!zz", "", "!"};
    EXPECT_EQ(g->GetModeFlags(modes), (ConditionFlags{1, 2}));
    EXPECT_EQ(g->Modes()->size(), 2u);

    // A grammar without labels has no tables at all rather than empty ones, so has_value must be
    // tested before they are read.
    auto plain = ParseGrammar("R\n\tx");
    EXPECT_FALSE(plain->States().has_value());
    EXPECT_FALSE(plain->Modes().has_value());
    EXPECT_EQ(plain->GetLogicState(states), 0);
    EXPECT_EQ(plain->GetModeFlags(modes), ConditionFlags{});
}

TEST(GrammarHash, IsLowerCaseHexMd5OfTheUtf8Text)
{
    EXPECT_EQ(GenerationRules::GetHashFromText(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(GenerationRules::GetHashFromText("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The non-ASCII character is hashed as its two UTF-8 bytes. The literal is split because e is
    // a hex digit and would join the escape.
    EXPECT_EQ(GenerationRules::GetHashFromText("Level\n\tStra\xC3\x9F" "e_A\n"), "59d8e1efdae9028c1e8360617d7be27c");
}

TEST(GrammarAnalysis, SymbolSetsOfAGrammarWithCycles)
{
    auto g = ParseGrammar("Top\n\tL -T\n\n"
                          "L\n\tA M\n\n"
                          "M\n\tL B\n\n"
                          "N\n\tN\n\n"
                          "C\n\t(s) x\n\ty\n\n"
                          "W\n\t%1 a\n\t%1 C");
    // A symbol without a rule is a terminal and keeps its prefix, as -T shows.
    EXPECT_EQ(g->GetTerminalSymbols(), (std::vector<std::string>{"-T", "A", "B", "a", "x", "y"}));
    // Axioms are rules that no production refers to. N refers to itself, and L and M to each
    // other, so they do not qualify.
    EXPECT_EQ(g->GetAxiomSymbols(), (std::vector<std::string>{"Top", "W"}));
    EXPECT_EQ(g->GetRuleSymbolsSet(), (std::set<std::string>{"C", "L", "M", "N", "Top", "W"}));

    const std::vector<std::string> axioms{"Top", "W", "Unknown"};
    // The state settles which production of C is followed, y for 0 and x for 1, while both
    // weighted productions of W are followed. A name without a rule is returned as its own
    // terminal.
    EXPECT_EQ(g->GetReachableTerminals(axioms, 0), (std::vector<std::string>{"-T", "A", "B", "Unknown", "a", "y"}));
    EXPECT_EQ(g->GetReachableTerminals(axioms, 1), (std::vector<std::string>{"-T", "A", "B", "Unknown", "a", "x"}));

    // Cycles end the walk instead of recursing for ever.
    EXPECT_TRUE(g->RuleIsDeterministic("Top"));
    EXPECT_TRUE(g->RuleIsDeterministic("N"));
    // The state alone decides in C, so no random value is needed; W has two weighted productions
    // and does need one.
    EXPECT_TRUE(g->RuleIsDeterministic("C"));
    EXPECT_TRUE(g->RuleIsDeterministic("terminal"));
    EXPECT_FALSE(g->RuleIsDeterministic("W"));
}

TEST(GrammarAnalysis, DeepChainsDoNotExhaustTheStack)
{
    // A walk with one nested call per rule would go 50,000 calls deep on this chain.
    constexpr int DEPTH = 50000;
    std::string text;
    for (int i = 0; i < DEPTH; ++i)
        text += "R" + std::to_string(i) + "\n\tR" + std::to_string(i + 1) + "\n\n";
    // The last rule closes the cycle and holds the sole weighted choice, so both answers below
    // depend on reaching the far end of the chain.
    text += "R" + std::to_string(DEPTH) + "\n\t%1 end\n\t%1 R0";
    auto g = ParseGrammar(text);

    const std::vector<std::string> axioms{"R0"};
    EXPECT_EQ(g->GetReachableTerminals(axioms, 0), std::vector<std::string>{"end"});
    EXPECT_FALSE(g->RuleIsDeterministic("R0"));
}

} // namespace
} // namespace korvan
