#include "core/SessionTally.h"

#include <gtest/gtest.h>

using korvan::SessionTally;

TEST(SessionTally, CountsByNameAndPrintsInNameOrder)
{
    SessionTally::Clear();
    EXPECT_EQ(SessionTally::ToString(), "");
    SessionTally::Add("tricks");
    SessionTally::Add("grinds", 2);
    SessionTally::Add("tricks");
    SessionTally::Add("");
    EXPECT_EQ(SessionTally::Count("tricks"), 2);
    EXPECT_EQ(SessionTally::Count("pickups.coin"), 0);
    EXPECT_EQ(SessionTally::ToString(), "grinds=2 tricks=2");
    SessionTally::Clear();
    EXPECT_TRUE(SessionTally::All().empty());
}
