/*
 * Loads the shipped course, prop and filter grammars and checks that they yield usable names under
 * each theme's logic state. The course is endless, so it is sampled through SequenceProducer with
 * several seeds, while prop and filter rules are checked over their whole set of reachable
 * terminals. SetUp loads all three grammars from a fresh rules cache for each test. Prefix
 * characters are stripped from a symbol before IsTemplateName judges the rest.
 */
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "course/CourseTestSupport.h"
#include "course/GenerationRules.h"
#include "course/SequenceProducer.h"
#include "engine/io/Resources.h"
#include "engine/base/SeededRandom.h"

namespace korvan {
namespace {

using testing::DiagnosticsCapture;

// The logic-state labels of the four themes, and none.
const std::vector<std::vector<std::string>> THEME_STATES{
    {}, {"hills", "tram"}, {"palms", "sunny"}, {"zombies", "night"}, {"snow", "taxis"}};

// Accepts ASCII letters, digits and underscores only, so a prefix character left in place makes
// the name fail.
bool IsTemplateName(std::string_view name)
{
    // The loop alone would accept an empty name, which is what remains of a symbol made of nothing
    // but prefixes.
    if (name.empty())
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

class ShippedRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
        GenerationRules::ResetRulesCache();
        // Must exist before the first load, since it collects the messages that the parsing gives.
        DiagnosticsCapture diagnostics;
        course_ = GenerationRules::FromResource("Korvan/rules");
        props_ = GenerationRules::FromResource("Korvan/prop_rules");
        filters_ = GenerationRules::FromResource("Common/VertexFilters/filter_rules");
        GenerationRules::LoadRulesCache();
        // A fatal failure in SetUp skips the test body, so the tests can use the three pointers
        // without checking them.
        ASSERT_TRUE(course_ && props_ && filters_);
        // Every shipped grammar, the older ones included, parses.
        EXPECT_TRUE(diagnostics.messages.empty()) << diagnostics.messages.front();
    }

    void TearDown() override { GenerationRules::ResetRulesCache(); }

    std::shared_ptr<GenerationRules> course_, props_, filters_;
};

TEST_F(ShippedRules, CourseIsEndlessFromBothLevelAxioms)
{
    const int32_t easyBit = course_->GetModeFlags(std::vector<std::string>{"easy"}).requirements;
    // With a zero bit, the check that Level never carries the easy mode would pass without testing
    // anything.
    ASSERT_NE(easyBit, 0);
    for (const std::string axiom : {"Level", "Level_Easy"}) {
        for (const auto& labels : THEME_STATES) {
            for (int32_t seed : {1, 77, 123456789}) {
                SequenceProducer producer(course_, axiom, std::make_shared<engine::SeededRandom>(seed),
                                          course_->GetLogicState(labels));
                // Two axioms, five label sets and three seeds make 30 streams, or 90,000 symbols
                // in all. A null symbol would mean that the course had ended.
                for (int i = 0; i < 3000; ++i) {
                    int32_t mode = 0;
                    const std::string* symbol = producer.GetNextSymbol(mode);
                    ASSERT_NE(symbol, nullptr) << axiom << " seed " << seed << " after " << i;
                    std::string_view name = *symbol;
                    // One leading minus is allowed; a second would stay in the name and fail the
                    // check.
                    if (name.starts_with('-'))
                        name.remove_prefix(1);
                    ASSERT_TRUE(IsTemplateName(name)) << *symbol;
                    // A rule that recurses anywhere but in last position would leave contexts open
                    // and soon pass this limit.
                    ASSERT_LE(producer.Depth(), 8u);
                    // The easy course must carry its mode on every symbol, not just the opening
                    // ones, and must avoid these pieces wherever the word stands in the name.
                    if (axiom == "Level_Easy") {
                        ASSERT_NE(mode & easyBit, 0) << *symbol;
                        ASSERT_EQ(name.find("Gap"), std::string_view::npos) << *symbol;
                        ASSERT_EQ(name.find("Ramp_Launch"), std::string_view::npos) << *symbol;
                        ASSERT_EQ(name.find("Rail_Long"), std::string_view::npos) << *symbol;
                    } else {
                        ASSERT_EQ(mode & easyBit, 0) << *symbol;
                    }
                }
            }
        }
    }
}

TEST_F(ShippedRules, CourseKnowsTheModeLabelsOfTheSections)
{
    // A label that no section uses would leave its requirement bits at zero.
    for (const std::string label : {"easy", "warmup", "tricks", "busy", "plaza", "hills"})
        EXPECT_NE(course_->GetModeFlags(std::vector<std::string>{label}).requirements, 0) << label;
}

TEST_F(ShippedRules, PropAxiomsGiveNamesTheirPlacersCanUse)
{
    struct Case {
        const char* axiom;
        std::string_view prefixes; // prefix characters the placer reads
        bool onePrefix;            // the placer strips at most one
    };
    const std::vector<Case> cases{
        {"DrivingCars", "", false},      {"Bench", "", false},           {"Hydrant", "", false},
        {"StreetLamp", "", false},       {"SidewalkClutter", "+*", true}, {"PlazaClutter", "+*", true},
        {"Bin", "+*", true},             {"Tree", "+*", true},           {"ParkedCars", "|*-^+~", false},
        {"Cones", "|*-^+~", false},      {"Roadworks", "|*-^+~", false}, {"MaybeClutter", "|*-^+~", false},
    };
    for (const auto& c : cases) {
        // Stops at a misspelt axiom, since an empty terminal set would let the loop below pass
        // without checking a name.
        ASSERT_NE(props_->FindRule(c.axiom), nullptr) << c.axiom;
        for (const auto& labels : THEME_STATES) {
            const std::vector<std::string> axioms{c.axiom};
            for (const auto& symbol : props_->GetReachableTerminalSet(axioms, props_->GetLogicState(labels))) {
                std::string_view name = symbol;
                // With prefixes "+*" and onePrefix set, "+*X" becomes "*X" and fails; with
                // "|*-^+~" and no limit, "|*X" becomes "X" and passes. An empty prefix list strips
                // nothing.
                while (!name.empty() && c.prefixes.find(name.front()) != std::string_view::npos) {
                    name.remove_prefix(1);
                    if (c.onePrefix)
                        break;
                }
                EXPECT_TRUE(IsTemplateName(name)) << c.axiom << " gives " << symbol;
            }
        }
    }
    // Every theme's traffic has a vehicle kind.
    for (const auto& labels : THEME_STATES) {
        // The loop above cannot notice an empty result, so one symbol is drawn for each label set.
        SequenceProducer producer(props_, "DrivingCars", std::make_shared<engine::SeededRandom>(3),
                                  props_->GetLogicState(labels));
        EXPECT_NE(producer.GetNextSymbol(), nullptr);
    }
}

TEST_F(ShippedRules, FilterRulesNameFilters)
{
    ASSERT_NE(filters_->FindRule("Default"), nullptr);
    EXPECT_NE(filters_->GetLogicState(std::vector<std::string>{"snow"}), 0);
    for (const auto& labels : THEME_STATES) {
        // Every rule serves as an axiom, so rules that no other rule refers to are checked as
        // well.
        const auto axioms = filters_->GetRuleSymbolsSet();
        const std::vector<std::string> all(axioms.begin(), axioms.end());
        for (const auto& symbol : filters_->GetReachableTerminalSet(all, filters_->GetLogicState(labels))) {
            std::string_view name = symbol;
            // A single plus is stripped, so a doubled one fails.
            if (name.starts_with('+'))
                name.remove_prefix(1);
            EXPECT_TRUE(IsTemplateName(name)) << symbol;
        }
    }
}

} // namespace
} // namespace korvan
