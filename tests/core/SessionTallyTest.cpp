/*
 * Checks a tally of named counts, printed in name order, and the turning of type names into its
 * words.
 */
#include "core/SessionTally.h"

#include <gtest/gtest.h>

#include <utility>

using korvan::SessionTally;

TEST(SessionTally, CountsByNameAndPrintsInNameOrder)
{
    // Calls are static, so counts left by an earlier test would appear in the text below.
    SessionTally::Clear();
    EXPECT_EQ(SessionTally::ToString(), "");
    SessionTally::Add("tricks");
    SessionTally::Add("grinds", 2);
    SessionTally::Add("tricks");
    // An empty name adds no entry: the printed text below still has two.
    SessionTally::Add("");
    EXPECT_EQ(SessionTally::Count("tricks"), 2);
    EXPECT_EQ(SessionTally::Count("pickups.coin"), 0);
    EXPECT_EQ(SessionTally::ToString(), "grinds=2 tricks=2");
    SessionTally::Clear();
    EXPECT_TRUE(SessionTally::All().empty());
}

TEST(SessionTally, TypeNamesBecomeTallyWords)
{
    const std::pair<const char*, const char*> cases[] = {
        {"HamsterBall", "hamster-ball"}, {"Coin", "coin"}, {"crasheffect", "crasheffect"},
        {"magnet", "magnet"}, {"LowGravity", "low-gravity"}, {"Key", "key"}, {"two words", "two-words"},
        {"", ""},
    };
    for (const auto& [name, word] : cases)
        EXPECT_EQ(SessionTally::Word(name), word) << name;
}
