/*
 * Pins how ZindleVersion reads version texts and holds them against conditions. A text becomes
 * three numbers and an optional label, and comparisons use the numbers alone. Satisfy takes its
 * comparison from the operator in front of the condition, and a condition without one is treated
 * as a range.
 */
#include "online/ZindleVersion.h"

#include <gtest/gtest.h>

#include <stdexcept>

using korvan::ZindleVersion;

TEST(ZindleVersionTest, ComparesByMajorMinorPatchIgnoringLabels)
{
    EXPECT_TRUE(ZindleVersion::Equals("1.2.3-beta", "1.2.3"));
    EXPECT_TRUE(ZindleVersion::Equals("1.2", "1.2.0"));
    // Parts compare as numbers: 10 is above 9, although "1.10.0" sorts before "1.9.5" as text.
    EXPECT_TRUE(ZindleVersion::Greater("1.10.0", "1.9.5"));
    EXPECT_FALSE(ZindleVersion::Greater("1.9.5", "1.10.0"));
    EXPECT_TRUE(ZindleVersion::Less("1.9.5", "1.10.0"));
    EXPECT_TRUE(ZindleVersion::LessOrEqual("2.0", "2.0.0"));
    EXPECT_TRUE(ZindleVersion::GreaterOrEqual("2.0.1", "2.0"));
    EXPECT_TRUE(ZindleVersion::NotEqual("2.0.1", "2.0"));
    EXPECT_TRUE(ZindleVersion::Equals(" 1 . 2 . 3 ", "'1.2.3'"));
}

TEST(ZindleVersionTest, ParsesLabelsAndWildcards)
{
    // A missing patch becomes 0, labels are put in lower case, and an x counts as 0 when a single
    // version is read.
    EXPECT_EQ(ZindleVersion::ReadSemVer("1.2-rc1"), "1.2.0-rc1");
    EXPECT_EQ(ZindleVersion::ReadSemVer("3.4.5-Beta"), "3.4.5-beta");
    EXPECT_EQ(ZindleVersion::ReadSemVer("1.x"), "1.0.0");
    EXPECT_EQ(ZindleVersion::ReadSemVer("1.2.x"), "1.2.0");
    ZindleVersion::SemVer none;
    EXPECT_FALSE(none.ValidSemver());
    EXPECT_TRUE(ZindleVersion::SemVer("0.1.0").ValidSemver());
}

TEST(ZindleVersionTest, TextsThatAreNotVersionsThrow)
{
    // A lone number is refused too, so major and minor are the least a version needs.
    for (const char* bad : {"", "7", "a.b", "1.b.3", "1.2.c", "1..2"})
        EXPECT_THROW(ZindleVersion::SemVer{bad}, std::invalid_argument) << bad;
}

TEST(ZindleVersionTest, ConditionsPickTheirCommand)
{
    using C = ZindleVersion::SemverCommand;
    EXPECT_EQ(ZindleVersion::FindCommand(">1.2"), C::GREATER);
    // This also begins with '>', so the two-character operator has to win over the shorter one.
    EXPECT_EQ(ZindleVersion::FindCommand(">=1.2"), C::GREATEROREQUAL);
    EXPECT_EQ(ZindleVersion::FindCommand("<1.2"), C::LESS);
    EXPECT_EQ(ZindleVersion::FindCommand("<=1.2"), C::LESSOREQUAL);
    EXPECT_EQ(ZindleVersion::FindCommand("==1.2"), C::EQUALS);
    EXPECT_EQ(ZindleVersion::FindCommand("!=1.2"), C::NOTEQUALS);
    EXPECT_EQ(ZindleVersion::FindCommand("1.2.x"), C::RANGE);
}

TEST(ZindleVersionTest, SatisfyConditions)
{
    struct Case {
        const char* version;
        const char* condition;
        bool met;
    };
    // Short conditions are filled up with zeros, so ">1.2" admits 1.2.1 but not 1.2.0. In the
    // hyphen range the upper bound is written first and both ends belong to it. An empty condition
    // is met by the version given.
    const Case cases[] = {
        {"1.4.0", ">=1.4", true},
        {"1.4.2", ">=1.4", true},
        {"1.3.9", ">=1.4", false},
        {"1.2.1", ">1.2", true},
        {"1.2.0", ">1.2", false},
        {"1.1.9", "<1.2", true},
        {"1.2.0", "<=1.2", true},
        {"1.2.0", "==1.2.0", true},
        {"1.2.1", "!=1.2.0", true},
        {"1.2.0", "1.2.x", true},
        {"1.2.99", "1.2.x", true},
        {"1.3.0", "1.2.x", false},
        {"1.9.0", "1.x", true},
        {"2.0.0", "1.x", false},
        {"1.3.0", "1.5.0 - 1.2.0", true},
        {"1.2.0", "1.5.0 - 1.2.0", true},
        {"1.6.0", "1.5.0 - 1.2.0", false},
        {"1.4.0", "1.4.0", true},
        {"1.4.1", "1.4.0", false},
        {"9.9.9", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZindleVersion::Satisfy(c.version, c.condition), c.met) << c.version << " against '" << c.condition << "'";
}

TEST(ZindleVersionTest, RangeBounds)
{
    auto bounds = ZindleVersion::GetRangeFromString("1.2.x");
    ASSERT_EQ(bounds.size(), 2u);
    EXPECT_EQ(bounds[0], "1.2.0");
    // The upper patch is the largest 32-bit signed integer, so 1.2.99 falls inside and 1.3.0 does
    // not. Without bounds nothing is in range.
    EXPECT_EQ(bounds[1], "1.2.2147483647");
    EXPECT_FALSE(ZindleVersion::InRange("1.0.0", {}));
}
