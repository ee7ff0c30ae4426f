// Calendar numbers, statistic changes and their derived statistics,
// batching, polling of the run's counters, and rounds.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "missions/MissionsCalendar.h"
#include "missions/MissionsTestFixture.h"

using korvan::GameData;
using korvan::KorvanMissions;
using korvan::MissionsCalendar;
using korvan::MissionsStatOp;
using korvan::MissionsSystem;
using missions_test::Utc;
using namespace std::chrono_literals;

namespace {

// Yields of the thread being watched: this test program's own sched_yield
// stands in for the C library's, so a wait that spins is seen.
std::atomic<std::thread::id> yieldWatched{};
std::atomic<int> watchedYields{0};

} // namespace

extern "C" int sched_yield() noexcept
{
    if (yieldWatched.load() == std::this_thread::get_id())
        watchedYields.fetch_add(1);
    return static_cast<int>(::syscall(SYS_sched_yield));
}

namespace {

TEST(MissionsCalendarTest, DayWeekAndMonthNumbers)
{
    struct Case {
        engine::UtcDateTime at;
        int64_t day, week, month;
    };
    const Case cases[] = {
        {Utc(2024, 1, 1), 2024 * 365 + 1, 1, 2024 * 12 + 1},               // a Monday
        {Utc(2024, 1, 6, 23, 59, 59), 2024 * 365 + 6, 1, 2024 * 12 + 1},   // Saturday
        {Utc(2024, 1, 7), 2024 * 365 + 7, 2, 2024 * 12 + 1},               // Sunday starts week 2
        {Utc(2024, 2, 29, 12), 2024 * 365 + 60, 9, 2024 * 12 + 2},
        {Utc(2024, 3, 1), 2024 * 365 + 61, 9, 2024 * 12 + 3},
        {Utc(2023, 12, 31), 2023 * 365 + 365, 53, 2023 * 12 + 12},         // a Sunday, ordinary year
        {Utc(2024, 12, 31, 23, 59, 59), 2024 * 365 + 366, 53, 2024 * 12 + 12},
        {Utc(2025, 1, 1), 2025 * 365 + 1, 1, 2025 * 12 + 1},              // same day number as the line above
        {Utc(2000, 12, 31), 2000 * 365 + 366, 54, 2000 * 12 + 12},         // leap year starting on a Saturday
        {Utc(2023, 1, 1), 2023 * 365 + 1, 1, 2023 * 12 + 1},               // 1 January on a Sunday
    };
    for (const Case& c : cases) {
        const MissionsCalendar cal = MissionsCalendar::At(c.at);
        EXPECT_EQ(cal.day, c.day) << korvan::MissionsDate::ToIsoString(c.at);
        EXPECT_EQ(cal.week, c.week) << korvan::MissionsDate::ToIsoString(c.at);
        EXPECT_EQ(cal.month, c.month) << korvan::MissionsDate::ToIsoString(c.at);
    }
    // The leap-year rule: 31 December of a leap year and the next 1 January share a day number.
    EXPECT_EQ(MissionsCalendar::At(Utc(2024, 12, 31)).day, MissionsCalendar::At(Utc(2025, 1, 1)).day);
    EXPECT_NE(MissionsCalendar::At(Utc(2023, 12, 31)).day, MissionsCalendar::At(Utc(2024, 1, 1)).day);
}

class MissionsStatsTest : public missions_test::MissionsFixture {
protected:
    void SetUp() override
    {
        MissionsFixture::SetUp();
        WriteConfig("{}");
        Start();
    }
    static void Add(const std::string& name, int64_t amount)
    {
        MissionsSystem::AddStatMod(name, MissionsStatOp::Add, amount);
        MissionsSystem::ApplyStatMods();
    }
};

TEST_F(MissionsStatsTest, AFirstChangeCreatesTheDerivedStatistics)
{
    Add("grinds", 2);
    EXPECT_EQ(Stat("grinds"), 2);
    EXPECT_EQ(Stat("grinds_per_round"), 0); // outside a round
    EXPECT_EQ(Stat("grinds_days"), 1);
    EXPECT_EQ(Stat("grinds_day_streak"), 1);
    EXPECT_EQ(User().stats_.at("grinds").roundDay_, MissionsSystem::day);

    MissionsSystem::StartRound();
    Add("tricks", 5);
    EXPECT_EQ(Stat("tricks"), 5);
    EXPECT_EQ(Stat("tricks_per_round"), 5);
    EXPECT_EQ(Stat("tricks_days"), 1);
    EXPECT_EQ(Stat("tricks_day_streak"), 1);
    EXPECT_EQ(User().stats_.at("tricks_per_round").roundDay_, User().round_);

    // A first change creates the statistic with its amount, even a negative Add.
    Add("balance", -3);
    EXPECT_EQ(Stat("balance"), -3);
}

TEST_F(MissionsStatsTest, PerRoundStatisticsCountWithinTheRoundOfTheirLastChange)
{
    MissionsSystem::StartRound();
    Add("tricks", 3);
    Add("tricks", 4);
    EXPECT_EQ(Stat("tricks_per_round"), 7);
    MissionsSystem::AddStatMod("coins", MissionsStatOp::Add, 4);
    MissionsSystem::AddStatMod("coins", MissionsStatOp::Set, 10);
    MissionsSystem::ApplyStatMods();
    EXPECT_EQ(Stat("coins"), 10);
    EXPECT_EQ(Stat("coins_per_round"), 10);

    MissionsSystem::StartRound();
    EXPECT_EQ(Stat("tricks_per_round"), 7); // untouched until the statistic changes
    Add("tricks", 2);
    EXPECT_EQ(Stat("tricks_per_round"), 2);
    EXPECT_EQ(Stat("tricks"), 9);

    MissionsSystem::EndRound();
    Add("tricks", 5);
    EXPECT_EQ(Stat("tricks_per_round"), 2); // outside a round it is left alone
    EXPECT_EQ(User().stats_.at("tricks_per_round").roundDay_, User().round_);
}

TEST_F(MissionsStatsTest, DaysAndStreaksCountCalendarDays)
{
    // Day numbers 100 days apart do not matter; consecutive calendar days do.
    const engine::UtcDateTime d100 = Utc(2024, 4, 9, 8);
    const std::pair<engine::UtcDateTime, std::pair<int64_t, int64_t>> steps[] = {
        {d100, {1, 1}},
        {d100 + 10h, {1, 1}},
        {d100 + 24h, {2, 2}},
        {d100 + 72h, {3, 1}},
        {d100 + 96h, {4, 2}},
    };
    for (const auto& [at, expected] : steps) {
        SetNow(at);
        Add("tricks", 1);
        EXPECT_EQ(Stat("tricks_days"), expected.first) << korvan::MissionsDate::ToIsoString(at);
        EXPECT_EQ(Stat("tricks_day_streak"), expected.second) << korvan::MissionsDate::ToIsoString(at);
    }
    // A clock set back keeps the streak as it is.
    SetNow(d100);
    Add("tricks", 1);
    EXPECT_EQ(Stat("tricks_day_streak"), 2);
    EXPECT_EQ(Stat("tricks_days"), 5);

    // New Year's Day after a leap year is no new day.
    SetNow(Utc(2024, 12, 31, 22));
    Add("grinds", 1);
    SetNow(Utc(2025, 1, 1, 2));
    Add("grinds", 1);
    EXPECT_EQ(Stat("grinds_days"), 1);
    SetNow(Utc(2025, 1, 2, 2));
    Add("grinds", 1);
    EXPECT_EQ(Stat("grinds_days"), 2);
    EXPECT_EQ(Stat("grinds_day_streak"), 2);
}

TEST_F(MissionsStatsTest, ChangesAtThe64BitLimitsSaturate)
{
    // Amounts are 64-bit and stored values come from the progress file, so a
    // sum may leave the range: it stops at the limit instead of overflowing.
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    constexpr int64_t MIN = std::numeric_limits<int64_t>::min();
    MissionsSystem::StartRound();
    MissionsSystem::Stats().Set("big", MAX);
    MissionsSystem::ApplyStatMods();
    Add("big", 1);
    EXPECT_EQ(Stat("big"), MAX);
    EXPECT_EQ(Stat("big_per_round"), MAX);
    MissionsSystem::Stats().Set("low", MIN);
    MissionsSystem::ApplyStatMods();
    Add("low", -1);
    EXPECT_EQ(Stat("low"), MIN);
    EXPECT_EQ(Stat("low_per_round"), MIN);
}

TEST_F(MissionsStatsTest, QueuedChangesWaitFourSecondsAfterTheLastProcessing)
{
    // The engine processed at its creation and queued the login.
    EXPECT_EQ(User().lastProcessed_, now_);
    EXPECT_FALSE(HasStat("logged_in"));
    engine::Clock::Advance(3s);
    Frame();
    EXPECT_FALSE(HasStat("logged_in"));
    MissionsSystem::Stats().Add("tricks", 2);
    EXPECT_EQ(MissionsSystem::Stats()["tricks"], 0); // reads see the change only once applied
    engine::Clock::Advance(1s);
    Frame();
    EXPECT_EQ(Stat("logged_in"), 1);
    EXPECT_EQ(Stat("tricks"), 2);
    EXPECT_EQ(User().lastProcessed_, now_ + 4s);

    // IncrementStat of 0 queues nothing; SetStat always queues.
    MissionsSystem::IncrementStat("zero", 0);
    MissionsSystem::SetStat("set", 0);
    EXPECT_EQ(MissionsSystem::statMods_.size(), 1u);
}

TEST_F(MissionsStatsTest, CountersArePolledEveryTwoAndAHalfGameSeconds)
{
    MissionsSystem::StartRound();
    GameData::tricksCompleted = 7;
    GameData::crashTypes = {korvan::CrashType::Hazard, korvan::CrashType::Hazard};
    Frame(2.6f); // first poll: baselines of zero
    EXPECT_FALSE(HasStat("tricks"));
    EXPECT_EQ(Stat("crash_hazard"), 1); // the second entry of the list pushed the first one's 1
    GameData::tricksCompleted = 9;
    Frame(2.0f);
    EXPECT_FALSE(HasStat("tricks")); // not yet due
    Frame(0.6f);
    EXPECT_EQ(Stat("tricks"), 9);
    EXPECT_FALSE(HasStat("grinds")); // a counter that stays 0 is never pushed
    GameData::tricksCompleted = 12;
    GameData::crashTypes.push_back(korvan::CrashType::OutOfBounds);
    Frame(2.6f);
    EXPECT_EQ(Stat("tricks"), 12);
    EXPECT_EQ(Stat("tricks_per_round"), 12);
    EXPECT_EQ(Stat("crash_hazard"), 1);
    EXPECT_FALSE(HasStat("crash_outofbounds")); // seen first at this poll
    // Changes after the last poll of a round are not counted.
    GameData::tricksCompleted = 20;
    MissionsSystem::EndRound();
    EXPECT_EQ(Stat("tricks"), 12);
    EXPECT_FALSE(HasStat("crash_outofbounds"));
    EXPECT_TRUE(MissionsSystem::progressiveStats.empty());
    EXPECT_EQ(Stat("rounds"), 1);
}

TEST_F(MissionsStatsTest, DistanceIsCountedInThousandthsOfAMetre)
{
    EXPECT_EQ(KorvanMissions::DistanceStatValue(1234.5678f), 1234567);
    EXPECT_EQ(KorvanMissions::DistanceStatValue(0.0f), 0);
    EXPECT_EQ(KorvanMissions::DistanceStatValue(1e9f), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(KorvanMissions::DistanceStatValue(std::nanf("")), 0);
    EXPECT_EQ(KorvanMissions::CrashStatName(korvan::CrashType::LandOnTrick), "crash_landontrick");
    EXPECT_EQ(KorvanMissions::CrashStatName(static_cast<korvan::CrashType>(42)), "crash_42");

    MissionsSystem::StartRound();
    GameData::travelledDistance = 100.0f;
    Frame(3.0f);
    GameData::travelledDistance = 1234.5678f;
    Frame(3.0f);
    EXPECT_EQ(Stat("distance_travelled"), 1234567);
}

TEST_F(MissionsStatsTest, RoundsAndCancellation)
{
    const int64_t round = User().round_;
    MissionsSystem::StartRound();
    MissionsSystem::StartRound(); // ends the first one
    EXPECT_EQ(User().round_, round + 2);
    EXPECT_EQ(Stat("rounds"), 1);
    EXPECT_TRUE(MissionsSystem::roundActive());

    // Cancelling drops the unpolled counters and keeps the round open.
    GameData::grindsCompleted = 4;
    Frame(3.0f);
    MissionsSystem::CancelRound();
    EXPECT_TRUE(MissionsSystem::progressiveStats.empty());
    EXPECT_TRUE(MissionsSystem::roundActive());
    Frame(3.0f); // still polled: a new baseline
    EXPECT_FALSE(HasStat("grinds"));
    // The next start closes it and counts it.
    MissionsSystem::StartRound();
    EXPECT_EQ(Stat("rounds"), 2);
    EXPECT_TRUE(MissionsSystem::bSavingRequired);

    MissionsSystem::EndRound();
    EXPECT_FALSE(MissionsSystem::roundActive());
    MissionsSystem::EndRound(); // nothing when no round is active
    MissionsSystem::CancelRound();
    EXPECT_EQ(Stat("rounds"), 3);
}

TEST_F(MissionsStatsTest, ARoundStillActiveAtExitIsEndedByTheNextStart)
{
    MissionsSystem::StartRound();
    const int64_t round = User().round_;
    MissionsSystem::Save_();
    Restart(true);
    EXPECT_TRUE(MissionsSystem::roundActive());
    EXPECT_EQ(User().round_, round);
    MissionsSystem::StartRound();
    EXPECT_EQ(Stat("rounds"), 1);
    EXPECT_EQ(User().round_, round + 1);
}

TEST_F(MissionsStatsTest, ActionsHandedToTheMainThreadRunOnePerFrame)
{
    int runs = 0;
    for (int i = 0; i < MissionsSystem::MAIN_THREAD_QUEUE_LIMIT; ++i)
        EXPECT_TRUE(MissionsSystem::QueueOnMainThread([&] { ++runs; }));
    EXPECT_FALSE(MissionsSystem::QueueOnMainThread([&] { ++runs; }));
    Frame();
    Frame();
    EXPECT_EQ(runs, 2);
}

TEST_F(MissionsStatsTest, AFrameWithNothingHandedOverNeverSpins)
{
    yieldWatched = std::this_thread::get_id();
    watchedYields = 0;
    for (int i = 0; i < 100; ++i)
        Frame();
    EXPECT_EQ(watchedYields.load(), 0);

    // Actions still run one a frame, and a reset drains without spinning.
    int runs = 0;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(MissionsSystem::QueueOnMainThread([&] { ++runs; }));
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(runs, 3);
    EXPECT_TRUE(MissionsSystem::QueueOnMainThread([&] { ++runs; }));
    MissionsSystem::ResetForTesting();
    EXPECT_EQ(watchedYields.load(), 0);
    yieldWatched = std::thread::id{};
}

} // namespace
