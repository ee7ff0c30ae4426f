/*
 * Checks the conversion between UTC times and file ticks, and the clock's pinned time and local
 * offset. The pins are shared by the whole process, so the second test clears them at its end.
 */
#include "engine/base/Clock.h"

#include <gtest/gtest.h>

using namespace std::chrono;
using engine::Clock;

TEST(Clock, FileTicksCoverTheStoredDateRange)
{
    EXPECT_EQ(Clock::ToFileTicks(Clock::MinValue()), 0);
    // 1970-01-01 is 621355968000000000 ticks after 0001-01-01.
    EXPECT_EQ(Clock::ToFileTicks(engine::UtcDateTime{}), 621355968000000000);
    auto max = Clock::FromFileTicks(Clock::MAX_TICKS);
    ASSERT_TRUE(max);
    EXPECT_EQ(Clock::ToFileTicks(*max), Clock::MAX_TICKS);
    // Just outside either end the result is empty; it is not clamped into the range.
    EXPECT_FALSE(Clock::FromFileTicks(-1));
    EXPECT_FALSE(Clock::FromFileTicks(Clock::MAX_TICKS + 1));
}

TEST(Clock, PinnedNowAndLocalOffset)
{
    const auto noon = sys_days{2024y / February / 29} + 12h;
    Clock::SetFixedUtcNow(time_point_cast<engine::Ticks>(noon));
    Clock::SetFixedLocalOffset(seconds(-5 * 3600));
    EXPECT_EQ(Clock::UtcNow(), noon);
    EXPECT_EQ(Clock::LocalNow().time_since_epoch(), (noon - 5h).time_since_epoch());
    EXPECT_EQ(Clock::LocalToday().time_since_epoch(), sys_days{2024y / February / 29}.time_since_epoch());
    // Noon plus 14 hours is 02:00 on March 1, so the local date moves on while the UTC date stays.
    Clock::SetFixedLocalOffset(seconds(14 * 3600));
    EXPECT_EQ(Clock::LocalToday().time_since_epoch(), sys_days{2024y / March / 1}.time_since_epoch());
    EXPECT_EQ(Clock::ToUtc(Clock::LocalNow()), noon);
    Clock::Advance(engine::Ticks(hours(30)));
    EXPECT_EQ(Clock::UtcNow(), noon + 30h);
    Clock::SetFixedUtcNow(std::nullopt);
    Clock::SetFixedLocalOffset(std::nullopt);
    EXPECT_NE(Clock::UtcNow(), noon + 30h);
}
