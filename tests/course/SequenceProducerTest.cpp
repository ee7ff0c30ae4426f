#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "course/ConditionFlags.h"
#include "course/CourseTestSupport.h"
#include "course/SequenceProducer.h"
#include "engine/base/SeededRandom.h"

namespace korvan {
namespace {

using testing::DiagnosticsCapture;
using testing::MadeDraws;
using testing::ParseGrammar;

using Emitted = std::vector<std::pair<std::string, int32_t>>;

Emitted Take(SequenceProducer& producer, size_t count)
{
    Emitted out;
    for (size_t i = 0; i < count; ++i) {
        int32_t mode = -1;
        const std::string* symbol = producer.GetNextSymbol(mode);
        if (!symbol)
            break;
        out.emplace_back(*symbol, mode);
    }
    return out;
}

// Mode labels: run = 1, side = 2. Logic states: s1 = 1, s2 = 2.
constexpr const char* GOLDEN_GRAMMAR = "L [run]\n"
                                       "\tA B:0-2 C L\n"
                                       "\n"
                                       "B\n"
                                       "\t%1 b1\n"
                                       "\t%2 b2\n"
                                       "\t%1 S\n"
                                       "\n"
                                       "S [side]\n"
                                       "\tx y:0-2\n"
                                       "\n"
                                       "C\n"
                                       "\t(s1) c1\n"
                                       "\t(!s1 s2) c2\n"
                                       "\tc0\n";

struct GoldenCase {
    int32_t seed;
    int32_t state;
    int draws; // draws made to reach the 30th terminal
    Emitted expected;
};

// Worked out with tests/course/golden_expansion.py, an independent model of
// the generator and of the expansion order.
const std::vector<GoldenCase>& GoldenCases()
{
    static const std::vector<GoldenCase> cases{
        {7, 0, 90, {{"A", 1},  {"b1", 1}, {"c0", 1}, {"A", 1},  {"b2", 1}, {"x", 3},  {"y", 3},  {"y", 3},
                    {"c0", 1}, {"A", 1},  {"c0", 1}, {"A", 1},  {"c0", 1}, {"A", 1},  {"x", 3},  {"y", 3},
                    {"x", 3},  {"c0", 1}, {"A", 1},  {"b1", 1}, {"b2", 1}, {"c0", 1}, {"A", 1},  {"c0", 1},
                    {"A", 1},  {"c0", 1}, {"A", 1},  {"b1", 1}, {"c0", 1}, {"A", 1}}},
        {20240611, 2, 88, {{"A", 1},  {"x", 3},  {"b2", 1}, {"c2", 1}, {"A", 1},  {"c2", 1}, {"A", 1},  {"c2", 1},
                           {"A", 1},  {"c2", 1}, {"A", 1},  {"b2", 1}, {"b2", 1}, {"c2", 1}, {"A", 1},  {"b1", 1},
                           {"c2", 1}, {"A", 1},  {"b2", 1}, {"b1", 1}, {"c2", 1}, {"A", 1},  {"b2", 1}, {"c2", 1},
                           {"A", 1},  {"x", 3},  {"y", 3},  {"y", 3},  {"b2", 1}, {"c2", 1}}},
    };
    return cases;
}

TEST(SequenceProducerGolden, FirstThirtyTerminalsAndModesForTwoSeeds)
{
    auto rules = ParseGrammar(GOLDEN_GRAMMAR);
    ASSERT_EQ(rules->GetModeFlags(std::vector<std::string>{"run", "side"}).requirements, 3);
    for (const auto& c : GoldenCases()) {
        auto rng = std::make_shared<engine::SeededRandom>(c.seed);
        SequenceProducer producer(rules, "L", rng, c.state);
        EXPECT_EQ(Take(producer, 30), c.expected) << "seed " << c.seed;
        EXPECT_TRUE(MadeDraws(*rng, c.seed, c.draws)) << "seed " << c.seed;

        // The same inputs give the same stream on every run.
        SequenceProducer again(rules, "L", std::make_shared<engine::SeededRandom>(c.seed), c.state);
        EXPECT_EQ(Take(again, 30), c.expected);
    }
}

TEST(SequenceProducerDraws, FollowTheWorkedOrder)
{
    // L: A B:2 L; B: c or d. Draws: 1 opening; 2 count of A; 3 count of B,
    // 4 B's choice, 5 its element; 6 second B's choice, 7 its element;
    // 8 count of L, 9 the new L's choice, 10 count of A.
    auto rules = ParseGrammar("L\n\tA B:2 L\n\nB\n\t%1 c\n\t%1 d");
    constexpr int32_t SEED = 99;
    const std::vector<int> drawsAfterCall{2, 5, 7, 10};
    for (size_t calls = 1; calls <= drawsAfterCall.size(); ++calls) {
        auto rng = std::make_shared<engine::SeededRandom>(SEED);
        SequenceProducer producer(rules, "L", rng, 0);
        for (size_t i = 0; i < calls; ++i)
            ASSERT_NE(producer.GetNextSymbol(), nullptr);
        EXPECT_TRUE(MadeDraws(*rng, SEED, drawsAfterCall[calls - 1])) << "after call " << calls;
        if (calls == 1 || calls == 4) {
            EXPECT_EQ(producer.Depth(), 1u);
        }
    }
}

TEST(SequenceProducerDraws, EdgeCasesOfTheDrawOrder)
{
    struct Case {
        const char* name;
        const char* grammar;
        int32_t state;
        size_t calls;
        int draws;
    };
    const std::vector<Case> cases{
        // Unknown axiom: nothing is drawn.
        {"UnknownAxiom", "R\n\tx", 0, 1, 0},
        // A conditional axiom still takes its opening double.
        {"ConditionalAxiom", "L\n\t(a) x\n\ty", 0, 1, 2},
        // A 0-0 element is never emitted, but its count is drawn.
        {"ZeroRange", "L\n\tA:0-0 B", 0, 1, 3},
        // A conditional rule inside takes a double too; repeats of a counted
        // element draw nothing more.
        {"ConditionalInside", "L\n\tC B:3\n\nC\n\t(a) x\n\ty", 0, 4, 1 + 1 + 1 + 1 + 1},
    };
    for (const auto& c : cases) {
        auto rng = std::make_shared<engine::SeededRandom>(5);
        SequenceProducer producer(ParseGrammar(c.grammar), "L", rng, c.state);
        for (size_t i = 0; i < c.calls; ++i)
            producer.GetNextSymbol();
        EXPECT_TRUE(MadeDraws(*rng, 5, c.draws)) << c.name;
    }
}

TEST(SequenceProducer, RightRecursionRunsInBoundedDepth)
{
    SequenceProducer producer(ParseGrammar("L\n\tA L"), "L", std::make_shared<engine::SeededRandom>(1), 0);
    for (int i = 0; i < 10000; ++i) {
        const std::string* symbol = producer.GetNextSymbol();
        ASSERT_NE(symbol, nullptr);
        ASSERT_EQ(*symbol, "A");
        ASSERT_EQ(producer.Depth(), 1u);
    }
}

TEST(SequenceProducer, ModeBitsFollowThePathOfDerivation)
{
    struct Case {
        const char* name;
        const char* grammar;
        Emitted expected;
        bool finite = true;
    };
    const std::vector<Case> cases{
        // A nested rule's mode ends with it; a sibling after it has none.
        {"NestedModeEnds", "P\n\tS Z\n\nS [m]\n\tX Y", {{"X", 1}, {"Y", 1}, {"Z", 0}}},
        // A context opened by tail replacement keeps the mode it replaced.
        {"TailKeepsModes",
         "P\n\tQ S\n\nS [m]\n\tX P\n\nQ\n\tR",
         {{"R", 0}, {"X", 1}, {"R", 1}, {"X", 1}, {"R", 1}},
         false},
        // A terminal in last position carries its own production's mode
        // although that production has already left the stack.
        {"LastTerminalKeepsItsMode", "P\n\tQ Z\n\nQ [q]\n\tY T", {{"Y", 1}, {"T", 1}, {"Z", 0}}},
        // An empty production gives nothing; the parent goes on.
        {"EmptyProductionIsSkipped", "P [p]\n\tE A E B\n\nE [e]\n\t(never) x", {{"A", 1}, {"B", 1}}},
    };
    for (const auto& c : cases) {
        SequenceProducer producer(ParseGrammar(c.grammar), "P", std::make_shared<engine::SeededRandom>(3), 0);
        // One more request shows that a finite expansion has ended.
        EXPECT_EQ(Take(producer, c.expected.size() + (c.finite ? 1 : 0)), c.expected) << c.name;
    }
}

TEST(SequenceProducer, ExhaustedProducerKeepsReturningNull)
{
    SequenceProducer producer(ParseGrammar("P\n\tA B"), "P", std::make_shared<engine::SeededRandom>(3), 0);
    EXPECT_EQ(Take(producer, 10).size(), 2u);
    for (int i = 0; i < 3; ++i) {
        int32_t mode = 7;
        EXPECT_EQ(producer.GetNextSymbol(mode), nullptr);
        EXPECT_EQ(mode, 0);
    }
    EXPECT_TRUE(producer.Exhausted());

    // An unknown axiom and a grammar without rules behave alike.
    SequenceProducer none(ParseGrammar("# nothing\n"), "Level", nullptr, 0);
    EXPECT_EQ(none.GetNextSymbol(), nullptr);
}

TEST(SequenceProducer, ResetDropsTheOpenExpansion)
{
    auto rules = ParseGrammar("L\n\tA B:1-3 C L\n\nB\n\t%1 b\n\t%1 c");
    SequenceProducer producer(rules, "L", std::make_shared<engine::SeededRandom>(11), 0);
    Take(producer, 2);
    producer.Reset("L", std::make_shared<engine::SeededRandom>(42));

    SequenceProducer fresh(rules, "L", std::make_shared<engine::SeededRandom>(42), 0);
    EXPECT_EQ(Take(producer, 50), Take(fresh, 50));

    producer.Reset("Unknown", std::make_shared<engine::SeededRandom>(1));
    EXPECT_EQ(producer.GetNextSymbol(), nullptr);
}

TEST(SequenceProducer, SharesTheCallersGenerator)
{
    auto rules = ParseGrammar("L\n\tA L");
    auto rng = std::make_shared<engine::SeededRandom>(8);
    SequenceProducer producer(rules, "L", rng, 0);
    producer.GetNextSymbol(); // opening + count of A
    rng->Next();              // the caller's own draw interleaves
    producer.GetNextSymbol(); // count of L, new L's choice, count of A
    EXPECT_TRUE(MadeDraws(*rng, 8, 2 + 1 + 3));
}

TEST(SequenceProducer, GrammarsWithoutTerminalsEndTheStream)
{
    struct Case {
        const char* name;
        const char* grammar;
        const char* firstSymbol; // what comes before the loop, or nullptr
    };
    const std::vector<Case> cases{
        {"LeftRecursion", "L\n\tL A", nullptr},
        {"CycleOfRules", "L\n\tM A\n\nM\n\tN\n\nN\n\tL", nullptr},
        {"TailCycle", "L\n\tL", nullptr},
        {"LoopAfterATerminal", "L\n\tX M\n\nM\n\tM", "X"},
    };
    for (const auto& c : cases) {
        DiagnosticsCapture diagnostics;
        SequenceProducer producer(ParseGrammar(c.grammar), "L", std::make_shared<engine::SeededRandom>(2), 0);
        if (c.firstSymbol) {
            const std::string* first = producer.GetNextSymbol();
            ASSERT_NE(first, nullptr) << c.name;
            EXPECT_EQ(*first, c.firstSymbol) << c.name;
        }
        EXPECT_EQ(producer.GetNextSymbol(), nullptr) << c.name;
        EXPECT_TRUE(producer.Exhausted()) << c.name;
        EXPECT_TRUE(diagnostics.Mentions("expansion stopped")) << c.name;
        EXPECT_EQ(producer.GetNextSymbol(), nullptr) << c.name;
    }
}

TEST(ConditionFlags, SatisfiedByAndApply)
{
    EXPECT_TRUE((ConditionFlags{0, 0}).SatisfiedBy(0));
    EXPECT_TRUE((ConditionFlags{0, 0}).SatisfiedBy(-1));
    const ConditionFlags flags{0b0101, 0b1000};
    EXPECT_TRUE(flags.SatisfiedBy(0b0111));
    EXPECT_FALSE(flags.SatisfiedBy(0b1101));
    EXPECT_FALSE(flags.SatisfiedBy(0b0100));
    EXPECT_EQ((ConditionFlags{0b0100, 0b0001}).Apply(0b0011), 0b0110);
}

} // namespace
} // namespace korvan
