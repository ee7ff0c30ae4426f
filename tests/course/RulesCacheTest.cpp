/*
 * Checks which rules text is used when a caller asks for a resource by hash: the current file, or
 * an older text kept in the Rules folder next to it. Each test writes small files into a temporary
 * content folder, calls FromResource and identifies the chosen text by its hash or its first
 * symbol. Older files are looked through when the asked hash is not the current one, and a text
 * that fails to parse is reported instead of used.
 */
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "course/CourseTestSupport.h"
#include "course/GenerationRules.h"
#include "engine/base/Log.h"

namespace korvan {
namespace {

using testing::DiagnosticsCapture;

constexpr const char* CURRENT = "Level\n\tNew_A Level\n";
constexpr const char* OLDER = "Level\n\tOld_A Level\n";
constexpr const char* BROKEN = "Level\n\tOld_B:2-1 Level\n";

std::string FirstSymbol(const GenerationRules& g)
{
    return g.FindRule("Level")->productions.at(0).at(0).symbol;
}

class RulesCacheTest : public testing::TempContentTest {
protected:
    void SetUp() override
    {
        TempContentTest::SetUp();
        WriteFile("ResourceRoot.txt", "Game");
        WriteFile("Game/rules.txt", CURRENT);
    }
};

TEST_F(RulesCacheTest, OlderRulesAreFoundByTheirHash)
{
    WriteFile("Game/Rules/rules_1.txt", OLDER);
    // The same text under two names has one hash, and the duplicate must not upset the lookup.
    WriteFile("Game/Rules/rules_1_copy.txt", OLDER);
    const std::string olderHash = GenerationRules::GetHashFromText(OLDER);
    const std::string currentHash = GenerationRules::GetHashFromText(CURRENT);

    auto older = GenerationRules::FromResource("Game/rules", olderHash);
    ASSERT_TRUE(older);
    EXPECT_EQ(older->hash, olderHash);
    EXPECT_EQ(FirstSymbol(*older), "Old_A");

    // Requests that lead to no older text end with the current rules. The returned hash names the
    // text in use and not the one asked for, so a caller can notice the difference.
    for (const std::string& asked : {std::string(), currentHash, std::string(32, '0')}) {
        auto current = GenerationRules::FromResource("Game/rules", asked);
        ASSERT_TRUE(current);
        EXPECT_EQ(current->hash, currentHash) << "asked " << asked;
        EXPECT_EQ(FirstSymbol(*current), "New_A");
    }

    std::string contents;
    EXPECT_TRUE(GenerationRules::GetContentsOfCachedRules(contents, olderHash));
    EXPECT_EQ(contents, OLDER);
    // The lookup covers the older texts alone; the current file is not among them, even after it
    // has been loaded.
    EXPECT_FALSE(GenerationRules::GetContentsOfCachedRules(contents, currentHash));
}

TEST_F(RulesCacheTest, OlderRulesThatFailToParseAreReportedAndNeverUsed)
{
    WriteFile("Game/Rules/rules_broken.txt", BROKEN);
    const std::string brokenHash = GenerationRules::GetHashFromText(BROKEN);

    DiagnosticsCapture diagnostics;
    // The hash matches the broken file, yet the current rules come back, so a caller gets usable
    // rules along with the report.
    auto rules = GenerationRules::FromResource("Game/rules", brokenHash);
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->hash, GenerationRules::GetHashFromText(CURRENT));
    EXPECT_EQ(FirstSymbol(*rules), "New_A");
    EXPECT_TRUE(diagnostics.Mentions("rules_broken"));

    std::string contents;
    EXPECT_FALSE(GenerationRules::GetContentsOfCachedRules(contents, brokenHash));
}

TEST_F(RulesCacheTest, AskingForTheCurrentHashNeverReadsTheCache)
{
    WriteFile("Game/Rules/rules_broken.txt", BROKEN);
    // The broken file serves as a probe: reading the older rules would report it, so an empty list
    // means they were not read. The second request below proves that the probe works.
    DiagnosticsCapture diagnostics;
    ASSERT_TRUE(GenerationRules::FromResource("Game/rules", GenerationRules::GetHashFromText(CURRENT)));
    EXPECT_TRUE(diagnostics.messages.empty());

    ASSERT_TRUE(GenerationRules::FromResource("Game/rules", std::string(32, 'f')));
    EXPECT_TRUE(diagnostics.Mentions("rules_broken"));
}

TEST_F(RulesCacheTest, CurrentRulesThatFailToParseAreRefused)
{
    WriteFile("Game/rules.txt", BROKEN);
    WriteFile("Game/Rules/rules_1.txt", OLDER);
    DiagnosticsCapture diagnostics;

    std::string error;
    EXPECT_EQ(GenerationRules::FromResource("Game/rules", "", &error), nullptr);
    EXPECT_NE(error.find("cannot be parsed"), std::string::npos) << error;
    // The message passes on the position found by the parser, the second line of BROKEN.
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_FALSE(diagnostics.messages.empty());

    // A replay whose older rules are shipped still gets them.
    auto older = GenerationRules::FromResource("Game/rules", GenerationRules::GetHashFromText(OLDER));
    ASSERT_TRUE(older);
    EXPECT_EQ(FirstSymbol(*older), "Old_A");

    EXPECT_EQ(GenerationRules::FromResource("Game/missing", "", &error), nullptr);
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST_F(RulesCacheTest, RefusedRulesReachTheGameLogWhenNobodyListens)
{
    WriteFile("Game/rules.txt", BROKEN);
    std::vector<std::pair<engine::Log::Level, std::string>> logged;
    // The sink receives a view, so each message is stored as a string of its own.
    engine::Log::SetSink([&](engine::Log::Level level, std::string_view m) { logged.emplace_back(level, m); });
    const bool refused = GenerationRules::FromResource("Game/rules") == nullptr;
    // Removed before the assertions, because the sink refers to a local list and a failed ASSERT
    // leaves the test early.
    engine::Log::SetSink(nullptr);

    EXPECT_TRUE(refused);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].first, engine::Log::Level::Error);
    EXPECT_NE(logged[0].second.find("cannot be parsed"), std::string::npos) << logged[0].second;
}

TEST_F(RulesCacheTest, ByteOrderMarkIsNotPartOfTheText)
{
    WriteFile("Game/rules.txt", std::string("\xEF\xBB\xBF") + "Level\r\n\tA Level\r\n");
    auto rules = GenerationRules::FromResource("Game/rules");
    ASSERT_TRUE(rules);
    // The mark is dropped before hashing, but the carriage returns stay in, so the same rules with
    // other line endings have another hash.
    EXPECT_EQ(rules->hash, GenerationRules::GetHashFromText("Level\r\n\tA Level\r\n"));
    EXPECT_EQ(FirstSymbol(*rules), "A");
}


} // namespace
} // namespace korvan
