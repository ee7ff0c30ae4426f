// Mission processing: recurrence, conditions and bases, ranks, notices and
// rewards, a whole round, and the configuration patch.
#include <gtest/gtest.h>

#include <deque>

#include "missions/MissionsTestFixture.h"
#include "platform/ApplicationInfo.h"

using korvan::GameData;
using korvan::KorvanMissions;
using korvan::MissionsStatOp;
using korvan::MissionsSystem;
using missions_test::Utc;
using Notice = MissionsSystem::Notice;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The tests drive MissionsSystem through its static members, so configuration, progress and
// subscriptions are shared state and not objects of a test. A typical test writes a configuration,
// starts the system, changes statistics, runs a batch and then looks at the progress record or at
// the notices it collected.
class MissionsProcessTest : public missions_test::MissionsFixture {
protected:
    // The tests run a batch before they look for the effect of a change. Within that batch the
    // statistics are changed before the missions are tested: 950 coins added before a batch show
    // up as a base of 950.
    static void Add(const std::string& name, int64_t amount)
    {
        MissionsSystem::AddStatMod(name, MissionsStatOp::Add, amount);
    }
    // Order and duplicates are kept, so comparing the result with a list checks both the sequence
    // and the number of notices.
    static std::vector<std::string> Ids(const std::vector<Notice>& notices)
    {
        std::vector<std::string> ids;
        for (const Notice& n : notices)
            ids.push_back(n->id());
        return ids;
    }
};

// One set of each recurrence, each with one mission on the declared statistic "x".
std::string RecurrenceConfig()
{
    std::string sets;
    for (const char* recurs : {"Never", "OnCompletion", "Once", "Daily", "Weekly", "Monthly", "Manually"}) {
        if (!sets.empty())
            sets += ",";
        // The recurrence name doubles as the set id, so a test can address a set by its
        // recurrence. Because "x" is declared, its base is 0 from the start and a single Add of 1
        // completes the mission in all seven sets.
        sets += std::string(R"({"id": ")") + recurs + R"(", "recurs": ")" + recurs +
                R"(", "achievements": [{"id": "m", "conditions": [{"stat": "x", "comparison": "GreaterEqual", "value": 1}]}]})";
    }
    return R"({"stats": ["x"], "achSets": [)" + sets + "]}";
}

TEST_F(MissionsProcessTest, RecurrenceAcrossDayWeekMonthAndYearBoundaries)
{
    WriteConfig(RecurrenceConfig());
    struct Case {
        const char* name;
        engine::UtcDateTime from, to;
        std::set<std::string> dropped;
    };
    // Weeks begin on Sunday, which 12 May 2024 was. The week number restarts with the year: 30
    // December 2025 and 2 January 2026 lie in one calendar week, yet the weekly record is dropped.
    // In the last row two dates a year apart share a week number and the weekly record stays,
    // while the monthly one is dropped although both dates are in May.
    const Case cases[] = {
        {"same day", Utc(2024, 5, 8, 1), Utc(2024, 5, 8, 23, 59, 59), {}},
        {"midnight", Utc(2024, 5, 8, 23, 59, 59), Utc(2024, 5, 9, 0, 0, 1), {"Daily"}},
        {"Sunday to Saturday", Utc(2024, 5, 12, 9), Utc(2024, 5, 18, 23), {"Daily"}},
        {"Saturday to Sunday", Utc(2024, 5, 11, 23), Utc(2024, 5, 12, 1), {"Daily", "Weekly"}},
        {"end of a month", Utc(2024, 2, 29, 23), Utc(2024, 3, 1, 1), {"Daily", "Monthly"}},
        {"within a month", Utc(2024, 3, 1, 0), Utc(2024, 3, 31, 23), {"Daily", "Weekly"}},
        // 31 December of a leap year shares its day number with 1 January,
        // so the daily set keeps its record; the week and month change.
        {"after a leap year", Utc(2024, 12, 31, 23), Utc(2025, 1, 1, 1), {"Weekly", "Monthly"}},
        {"after an ordinary year", Utc(2023, 12, 31, 23), Utc(2024, 1, 1, 1), {"Daily", "Weekly", "Monthly"}},
        {"a week over New Year", Utc(2025, 12, 30, 12), Utc(2026, 1, 2, 12), {"Daily", "Weekly", "Monthly"}},
        {"a year later, same week number", Utc(2024, 5, 8), Utc(2025, 5, 7), {"Daily", "Monthly"}},
    };
    for (const Case& c : cases) {
        // The clock is set before the restart so that the new records carry the day, week and
        // month numbers of the first date.
        SetNow(c.from);
        Restart();
        Add("x", 1);
        Batch();
        // All seven must be complete before the clock moves. Otherwise a set that never completed
        // would look like one that was dropped.
        for (const char* set : {"Never", "OnCompletion", "Once", "Daily", "Weekly", "Monthly", "Manually"})
            ASSERT_TRUE(Completed(set, "m")) << c.name << " " << set;
        // The completed OnCompletion set starts over at the next processing.
        Batch();
        EXPECT_FALSE(Completed("OnCompletion", "m")) << c.name;

        SetNow(c.to);
        MissionsSystem::Process();
        // OnCompletion is left out because its record has already started over above, whatever the
        // date does.
        for (const char* set : {"Never", "Once", "Daily", "Weekly", "Monthly", "Manually"}) {
            EXPECT_EQ(Completed(set, "m"), !c.dropped.contains(set)) << c.name << " " << set;
            // A dropped record is made again at once, with the new number.
            EXPECT_TRUE(User().achs_.contains(set)) << c.name << " " << set;
        }
        // A record stores the number of the period it was made in, and a later processing compares
        // it with the current one. For a dropped set this shows the new number, for a kept set
        // that the number had not changed. A set without a period stores 0.
        EXPECT_EQ(User().achs_.at("Daily").dayWeekMonth_, MissionsSystem::day) << c.name;
        EXPECT_EQ(User().achs_.at("Weekly").dayWeekMonth_, MissionsSystem::week) << c.name;
        EXPECT_EQ(User().achs_.at("Monthly").dayWeekMonth_, MissionsSystem::month) << c.name;
        EXPECT_EQ(User().achs_.at("Never").dayWeekMonth_, 0) << c.name;
    }
}

TEST_F(MissionsProcessTest, SetWindowsDecideWhetherASetRuns)
{
    WriteConfig(R"({"stats": ["x"], "achSets": [
      {"id": "future", "starts": "2024-06-01T00:00:00Z",
       "achievements": [{"id": "m", "conditions": [{"stat": "x", "value": 1}]}]},
      {"id": "event", "starts": "2024-05-01", "ends": "2024-05-10T00:00:00Z",
       "achievements": [{"id": "m", "conditions": [{"stat": "x", "value": 1}]}]},
      {"id": "broken", "ends": "not a date", "achievements": [{"id": "m", "conditions": [{"stat": "x", "value": 1}]}]},
      {"id": "empty"}
    ]})");
    // The clock stands exactly on the end of "event". The end of "broken" cannot be read and
    // counts as the earliest time, so that set is already over.
    SetNow(Utc(2024, 5, 10));
    Start();
    EXPECT_FALSE(User().achs_.contains("future"));
    EXPECT_FALSE(User().achs_.contains("broken"));
    EXPECT_FALSE(User().achs_.contains("empty")); // no missions, no record
    EXPECT_TRUE(User().achs_.contains("event"));   // the end is inclusive
    // The conditions here name no comparison and so mean Equal: one unit completes the mission,
    // and two added at once would miss the goal.
    Add("x", 1);
    Batch();
    EXPECT_TRUE(Completed("event", "m"));

    // One second past the end, the record goes with its completion; it is not kept as history.
    SetNow(Utc(2024, 5, 10, 0, 0, 1));
    MissionsSystem::Process();
    EXPECT_FALSE(User().achs_.contains("event"));
    // The start is inclusive as well: the clock now stands exactly on it.
    SetNow(Utc(2024, 6, 1));
    MissionsSystem::Process();
    EXPECT_TRUE(User().achs_.contains("future"));
}

TEST_F(MissionsProcessTest, PlainStatisticsCountFromTheirFirstTest)
{
    WriteConfig(R"({"stats": ["declared"], "achSets": [{"id": "s", "achievements": [
      {"id": "old", "conditions": [{"stat": "coins_collected", "comparison": "GreaterEqual", "value": 100}]},
      {"id": "new", "conditions": [{"stat": "declared", "comparison": "GreaterEqual", "value": 100}]},
      {"id": "undeclared", "conditions": [{"stat": "later", "comparison": "GreaterEqual", "value": 100}]},
      {"id": "absolute", "conditions": [{"stat": "coins_collected_days", "comparison": "Equal", "value": 1}]}
    ]}]})");
    Start();
    Add("coins_collected", 950);
    Batch();
    EXPECT_FALSE(Completed("s", "old")); // base 950, progress 0
    EXPECT_TRUE(Completed("s", "absolute")); // suffixed statistics are tested absolutely
    EXPECT_EQ(User().achs_.at("s").inProgressAchs_.at("old").statBases_.at("coins_collected"), 950);
    // The start already tested this mission once. A declared statistic counts as 0 while it is
    // absent, so the base was fixed at 0 then. An undeclared one gets no base until it has a
    // value, which is why "later" has none yet.
    EXPECT_EQ(User().achs_.at("s").inProgressAchs_.at("new").statBases_.at("declared"), 0);
    EXPECT_FALSE(User().achs_.at("s").inProgressAchs_.at("undeclared").statBases_.contains("later"));
    Add("coins_collected", 99);
    Add("declared", 100);
    Add("later", 100);
    Batch();
    // The statistic is at 1049 and the base still at 950, so progress is 99 of 100. A mission with
    // a single condition keeps its base when it fails; otherwise progress could not add up over
    // several batches.
    EXPECT_FALSE(Completed("s", "old"));
    EXPECT_TRUE(Completed("s", "new")); // declared: counts from zero
    EXPECT_FALSE(Completed("s", "undeclared")); // its base is the 100 it first saw
    Add("coins_collected", 1);
    Batch();
    EXPECT_TRUE(Completed("s", "old")); // at 1050
    // The in-progress entry stays after completion; completions are counted in a later batch.
    EXPECT_TRUE(User().achs_.at("s").inProgressAchs_.contains("old"));
    Batch();
    // The three are "absolute", "new" and "old". "undeclared" took its first value of 100 as its
    // base and has made no progress since.
    EXPECT_EQ(Stat("achievements_completed"), 3);
}

TEST_F(MissionsProcessTest, SeveralConditionsMustHoldInOneBatch)
{
    WriteConfig(R"({"achSets": [{"id": "s", "achievements": [
      {"id": "combo", "conditions": [{"stat": "tricks", "comparison": "GreaterEqual", "value": 3},
                                     {"stat": "grinds", "comparison": "GreaterEqual", "value": 2}]}]}]})");
    Start();
    Add("tricks", 1);
    Add("grinds", 1);
    Batch(); // first sight: bases at 1 and 1
    // Tricks go from 1 to 4, which is progress 3 and enough. Grinds go from 1 to 2, which is
    // progress 1 of 2, so the mission as a whole fails.
    Add("tricks", 3);
    Add("grinds", 1);
    Batch(); // fails and moves both bases up
    EXPECT_FALSE(Completed("s", "combo"));
    const auto& bases = User().achs_.at("s").inProgressAchs_.at("combo").statBases_;
    EXPECT_EQ(bases.at("tricks"), 4);
    EXPECT_EQ(bases.at("grinds"), 2);
    // Grinds reach 4 from a base of 2 and would hold, but tricks are still at their base of 4. The
    // failure moves the grinds base to 4 as well, so these two grinds cannot be saved up for the
    // next batch.
    Add("grinds", 2);
    Batch();
    EXPECT_FALSE(Completed("s", "combo"));
    // Both goals are now met from the moved bases in one batch: 7 - 4 tricks and 6 - 4 grinds.
    Add("tricks", 3);
    Add("grinds", 2);
    Batch();
    EXPECT_TRUE(Completed("s", "combo"));
}

TEST_F(MissionsProcessTest, ProgressAgainstAStoredBaseSaturates)
{
    // A base read from the progress file far below the value: the progress
    // stops at the 64-bit limit instead of overflowing.
    WriteConfig(R"({"achSets": [{"id": "s", "achievements": [
      {"id": "m", "conditions": [{"stat": "big", "comparison": "Greater", "value": 0}]}]}]})");
    Start();
    // The largest value minus a base of -1 is one more than 64 bits can hold. Saturated, the
    // progress stays at the maximum and exceeds 0; a wrapped result would be negative and the
    // mission would not complete. Both numbers are written straight into the progress.
    MissionsSystem::user_->stats_["big"].value_ = std::numeric_limits<int64_t>::max();
    MissionsSystem::user_->achs_.at("s").inProgressAchs_["m"].statBases_["big"] = -1;
    MissionsSystem::Process();
    EXPECT_TRUE(Completed("s", "m"));
}

TEST_F(MissionsProcessTest, PerRoundStatisticsAreResetForTheMissionsThatUseThem)
{
    WriteConfig(R"({"achSets": [{"id": "s", "achievements": [
      {"id": "ten", "conditions": [{"stat": "coins_collected_per_round", "comparison": "GreaterEqual", "value": 10}]},
      {"id": "fifteen", "conditions": [{"stat": "coins_collected_per_round", "comparison": "GreaterEqual", "value": 15}]},
      {"id": "single", "conditions": [{"stat": "grinds_per_round", "comparison": "GreaterEqual", "value": 5}]}
    ]}]})");
    Start();
    MissionsSystem::StartRound();
    Add("coins_collected", 12);
    Add("grinds", 2);
    Batch();
    EXPECT_TRUE(Completed("s", "ten"));
    EXPECT_FALSE(Completed("s", "fifteen"));
    // Completing "ten" resets the statistic it used, and "fifteen" shares that statistic. The 12
    // coins therefore do not count towards the later goal.
    EXPECT_EQ(Stat("coins_collected_per_round"), 0);
    EXPECT_EQ(Stat("grinds_per_round"), 2); // a failed single condition resets nothing
    Add("coins_collected", 10);
    Batch();
    // The round has brought 22 coins in all, but only the 10 since the reset count. The next 5
    // bring the statistic to 15.
    EXPECT_FALSE(Completed("s", "fifteen"));
    Add("coins_collected", 5);
    Add("grinds", 3);
    Batch();
    EXPECT_TRUE(Completed("s", "fifteen"));
    EXPECT_TRUE(Completed("s", "single"));
}

TEST_F(MissionsProcessTest, TheRankWalkRisesOnceToTheLastQualifyingRank)
{
    const char* ranks = R"({"ranks": [
      {"id": "A", "stat": "distance", "value": 0},
      {"id": "B", "stat": "distance", "value": 1000, "rewardId": "coins", "qty": 10},
      {"id": "C", "stat": "distance", "value": 5000, "rewardId": "coins", "qty": 30},
      {"id": "D", "stat": "other", "value": 1}
    ]})";
    WriteConfig(ranks);
    Start();
    // The start gives the first rank before any distance has been recorded.
    EXPECT_EQ(User().rankId_, "A");
    std::vector<Notice> rankUps;
    MissionsSystem::onRankUpNotification.Subscribe([&](Notice n) { rankUps.push_back(n); });
    Add("distance", 6000);
    Batch();
    // 6000 passes both B and C, but the walk ends in a single rise to the last rank that
    // qualifies. B is skipped without a notice of its own.
    EXPECT_EQ(Ids(rankUps), std::vector<std::string>{"C"});
    EXPECT_EQ(User().rankId_, "C");
    Batch();
    // The rank is now stored as C, and the walk looks only for a rank beyond it, so an unchanged
    // distance does not announce it again.
    EXPECT_EQ(rankUps.size(), 1u);
    // A later qualifying rank wins even when those between do not qualify.
    Add("other", 1);
    Batch();
    EXPECT_EQ(Ids(rankUps), (std::vector<std::string>{"C", "D"}));

    // A rank id that the list lacks rises to the last rank reached.
    MissionsSystem::user_->rankId_ = "gone";
    Batch();
    EXPECT_EQ(User().rankId_, "D");

    // One rank never rises.
    WriteConfig(R"({"ranks": [{"id": "only", "stat": "distance", "value": 0}]})");
    Restart();
    // The rank is blanked by hand so that a rise would show up as a change of the id.
    MissionsSystem::user_->rankId_ = "";
    Add("distance", 10);
    Batch();
    EXPECT_EQ(User().rankId_, "");
}

TEST_F(MissionsProcessTest, NoticesAreHeldInARoundAndFlushedBeforeTheLastProcessing)
{
    WriteConfig(R"({"ranks": [{"id": "A", "stat": "d", "value": 0}, {"id": "B", "stat": "d", "value": 100}],
      "stats": ["coins", "rounds", "pre"],
      "achSets": [{"id": "s", "achievements": [
        {"id": "outside", "conditions": [{"stat": "pre", "comparison": "GreaterEqual", "value": 1}]},
        {"id": "in_run", "title": "Collect {0} coins", "desc": "t9n:ach.in_run.desc",
         "conditions": [{"stat": "coins", "comparison": "GreaterEqual", "value": [250, 500]}]},
        {"id": "at_end", "title": "{1} broken {", "conditions": [{"stat": "rounds", "comparison": "GreaterEqual", "value": 1}]}
      ]}]})");
    WriteContent("Korvan/Translation/en.json", R"({"ach.in_run.desc": "Gather {0} coins in total"})");
    Start();
    std::vector<Notice> toasts, missionNotices, rankNotices;
    std::vector<std::string> order;
    // The toast and the full notice are separate events. With only the toast subscribed at this
    // point, the test can see which notices are held back.
    MissionsSystem::onMissionCompleteToastie.Subscribe([&](Notice n) { toasts.push_back(n); });

    // Completed outside a run with nobody listening: held.
    Add("pre", 1);
    Batch();
    EXPECT_EQ(Ids(MissionsSystem::pendingMissionCompletes), std::vector<std::string>{"outside"});
    // A toast belongs to a running round: there is a listener here, but the mission completed
    // outside a round.
    EXPECT_TRUE(toasts.empty());

    MissionsSystem::StartRound();
    Add("coins", 250);
    Add("d", 100);
    Batch();
    // In the round the toast goes out in the batch that completes the mission, while the full
    // notice waits. The placeholder {0} takes the first goal of the list, 250.
    EXPECT_EQ(Ids(toasts), std::vector<std::string>{"in_run"});
    EXPECT_EQ(toasts[0]->title(), "Collect 250 coins");
    EXPECT_EQ(toasts[0]->desc(), "Gather 250 coins in total");
    EXPECT_EQ(Ids(MissionsSystem::pendingMissionCompletes), (std::vector<std::string>{"outside", "in_run"}));
    // Rank notices are held in a list of their own, which is why they can be delivered after all
    // held missions regardless of the order in which they arose.
    EXPECT_EQ(Ids(MissionsSystem::pendingRankUps), std::vector<std::string>{"B"});

    // The overlay listens, then the round ends.
    MissionsSystem::onMissionCompleteNotification.Subscribe([&](Notice n) {
        missionNotices.push_back(n);
        order.push_back("mission " + n->id());
    });
    MissionsSystem::onRankUpNotification.Subscribe([&](Notice n) {
        rankNotices.push_back(n);
        order.push_back("rank " + n->id());
    });
    MissionsSystem::EndRound();
    // Held missions go first, then held ranks. The final processing follows and counts the round,
    // which completes "at_end"; its notice goes straight to the listener. Processing before the
    // flush would put it ahead of the rank.
    EXPECT_EQ(order, (std::vector<std::string>{"mission outside", "mission in_run", "rank B", "mission at_end"}));
    EXPECT_EQ(missionNotices[2]->title(), "{1} broken {"); // bad placeholders: shown as it stands
    EXPECT_TRUE(MissionsSystem::pendingMissionCompletes.empty());
    EXPECT_TRUE(MissionsSystem::pendingRankUps.empty());
    // The mission completed by the round's end gets a full notice but no toast.
    EXPECT_EQ(toasts.size(), 1u);
}

TEST_F(MissionsProcessTest, AssignedMissionsAndTheOfferedRewardSet)
{
    WriteConfig(R"({"stats": ["x"], "rewardSets": [{"id": "bonus", "rewards": [{"rewardId": "coins", "qty": 50}]}],
      "achSets": [{"id": "picked", "number-active": 2, "achievements": [
        {"id": "a", "conditions": [{"stat": "x", "comparison": "GreaterEqual", "value": 1}]},
        {"id": "b", "conditions": [{"stat": "x", "comparison": "GreaterEqual", "value": 1}]},
        {"id": "c", "conditions": [{"stat": "x", "comparison": "GreaterEqual", "value": 1}]}]}]})");
    Start();
    int owed = 0;
    MissionsSystem::onRewardOwed = [&] { ++owed; };
    // The start's daily refresh assigned two of them; this test names its own.
    EXPECT_EQ(User().achs_.at("picked").missions_.size(), 2u);
    // The start may have tested any of the three. Clearing the entries makes the later check that
    // "c" has none say something about this test's own assignment.
    MissionsSystem::user_->achs_.at("picked").inProgressAchs_.clear();
    // The assignment time is set back from the engine clock by the given span, so one helper
    // produces both a fresh assignment and one that has run out.
    auto assign = [](std::vector<std::string> ids, engine::Ticks ago) {
        MissionsSystem::user_->achs_.at("picked").missions_ = std::move(ids);
        MissionsSystem::user_->lastAssignedMissions_ = engine::Clock::UtcNow() - ago;
    };

    // Only assigned missions are tested; finishing them makes the offered set owed.
    assign({"a", "b", "gone"}, 1h);
    MissionsSystem::user_->rewardOfferedStr = "bonus";
    // "gone" is assigned but not in the configuration, so it is not counted. An id left over from
    // an older configuration thus cannot keep the reward from being owed.
    EXPECT_EQ(MissionsSystem::GetAssignedMissionsRemaining(), 2);
    MissionsSystem::Process(); // first tests: "x" is declared and absent, so the bases are 0
    // The flag is cleared here so that finding it set below can be put down to the batch that
    // completes the missions.
    MissionsSystem::bSavingRequired = false;
    Add("x", 1);
    Batch();
    EXPECT_TRUE(Completed("picked", "a"));
    EXPECT_TRUE(Completed("picked", "b"));
    EXPECT_FALSE(Completed("picked", "c"));
    EXPECT_FALSE(User().achs_.at("picked").inProgressAchs_.contains("c"));
    EXPECT_EQ(MissionsSystem::GetAssignedMissionsRemaining(), 0);
    // With no assigned mission remaining, the offered set moves to the owed field and the callback
    // runs once. The offer is emptied in the same step, so it cannot be earned twice.
    EXPECT_EQ(User().rewardOwedStr, "bonus");
    EXPECT_EQ(User().rewardOfferedStr, "");
    EXPECT_EQ(owed, 1);
    EXPECT_TRUE(MissionsSystem::bSavingRequired);

    // Missions still assigned a whole day after their assignment are closed without a notice.
    MissionsSystem::user_->achs_.erase("picked");
    MissionsSystem::Process();
    // 24 hours is exactly the limit, and it already counts as run out. The unknown id is removed
    // from the list without a completion being recorded for it.
    assign({"c", "gone"}, 24h);
    std::vector<Notice> notices;
    MissionsSystem::onMissionComplete.Subscribe([&](Notice n) { notices.push_back(n); });
    MissionsSystem::bSavingRequired = false;
    MissionsSystem::Process();
    EXPECT_TRUE(Completed("picked", "c"));
    EXPECT_FALSE(Completed("picked", "gone"));
    EXPECT_TRUE(User().achs_.at("picked").missions_.empty());
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(MissionsSystem::bSavingRequired);
    // Nothing is on offer any more, so closing the overdue missions makes no reward owed.
    EXPECT_EQ(owed, 1);
}

TEST_F(MissionsProcessTest, RewardsOutsideARoundAndTheRankTheyArePaidFor)
{
    WriteConfig(R"({"ranks": [{"id": "A", "stat": "d", "value": 0, "multiplier": 1},
                               {"id": "B", "stat": "d", "value": 100, "rewardId": "keys", "qty": 5, "multiplier": 2}],
      "stats": ["coins"],
      "achSets": [{"id": "s", "achievements": [
        {"id": "m", "conditions": [{"stat": "coins", "comparison": "GreaterEqual", "value": 1}],
         "reward": {"qty": 10, "rewardId": "coins"}},
        {"id": "odd", "conditions": [{"stat": "coins", "comparison": "GreaterEqual", "value": 1}],
         "rewards": [{"rankId": "A", "rewardId": "gems", "qty": 3}]}
      ]}]})");
    Start();
    std::vector<int32_t> coinEvents, keyEvents;
    KorvanMissions::onAddMissionCoins.Subscribe([&](int32_t q) { coinEvents.push_back(q); });
    KorvanMissions::onAddMissionKeys.Subscribe([&](int32_t q) { keyEvents.push_back(q); });

    // Outside a round with nobody listening: the mission notice is held, the
    // rank-up is paid at once.
    Add("coins", 1);
    Add("d", 100);
    Batch();
    EXPECT_EQ(Ids(MissionsSystem::pendingMissionCompletes), (std::vector<std::string>{"m", "odd"}));
    EXPECT_TRUE(MissionsSystem::pendingRankUps.empty());
    // A rank-up needs no notice to be paid in this situation: rank B's 5 keys arrive during the
    // batch itself. Mission rewards wait until the action of their notice runs.
    EXPECT_EQ(keyEvents, std::vector<int32_t>{5});
    EXPECT_EQ(GameData::current->keysByMission, 5);
    EXPECT_TRUE(MissionsSystem::needsGrantDigitalProductItemFinalize);
    EXPECT_TRUE(MissionsSystem::bSavingRequired);

    // The reward is that of the rank held when the notice's action runs: B.
    for (const Notice& n : MissionsSystem::pendingMissionCompletes)
        n->Complete();
    // Mission "m" gives 10 coins at a multiplier of 2. A result of 10 would mean that the reward
    // had been fixed under rank A, before the rise.
    EXPECT_EQ(coinEvents, std::vector<int32_t>{20});
    EXPECT_EQ(GameData::current->coinsByMission, 20);
    EXPECT_EQ(GameData::current->keysByMission, 5); // "gems" (and rank A's line) pay nothing

    // The next update saves the player data and the progress that earned it.
    Frame();
    EXPECT_FALSE(MissionsSystem::needsGrantDigitalProductItemFinalize);
    EXPECT_FALSE(MissionsSystem::bSavingRequired);
    // The update may leave file writes pending, so they are flushed before the test looks for the
    // files.
    korvan::Persist::Flush();
    EXPECT_TRUE(fs::exists(dir_ / "save" / "savegame.dat"));
    EXPECT_TRUE(fs::exists(dir_ / "app" / "data" / "user-missions.dat"));
    // Dropping the object in memory makes sure that the coins checked next come from the file.
    GameData::current.reset();
    ASSERT_TRUE(GameData::Load());
    EXPECT_EQ(GameData::current->coinsByMission, 20);

    // After a restart the rank that was paid for is not paid again.
    Restart(true);
    EXPECT_EQ(User().rankId_, "B");
    Batch();
    // The stored rank is already B, so the walk finds nothing to rise to and the key event does
    // not fire a second time.
    EXPECT_EQ(keyEvents.size(), 1u);
}

TEST_F(MissionsProcessTest, AWholeRoundFromStartToRankUp)
{
    WriteConfig(R"({"updated": "2024-05-01T00:00:00Z",
      "ranks": [{"id": "rookie", "stat": "distance_travelled", "value": 0, "multiplier": 1},
                {"id": "skater", "stat": "distance_travelled", "value": 1000000, "rewardId": "coins", "qty": 100,
                 "multiplier": 1.5}],
      "stats": ["distance_travelled", "tricks"],
      "achSets": [{"id": "runs", "recurs": "Daily", "achievements": [
        {"id": "run_500m", "conditions": [{"stat": "distance_travelled_per_round", "comparison": "GreaterEqual", "value": 500000}],
         "reward": {"qty": 20, "rewardId": "coins"}},
        {"id": "tricks_5", "conditions": [{"stat": "tricks", "comparison": "GreaterEqual", "value": 5}],
         "rewards": [{"rankId": "rookie", "rewardId": "keys", "qty": 1}, {"rankId": "skater", "rewardId": "keys", "qty": 2}]}
      ]}]})");
    // The evening start leaves the whole run within one day, so the daily set cannot start over in
    // the middle of the test.
    SetNow(Utc(2024, 5, 6, 18));
    Start();
    std::vector<std::string> toasts, overlay;
    MissionsSystem::onMissionCompleteToastie.Subscribe([&](Notice n) { toasts.push_back(n->id()); });

    // The run: 20 m and a trick every game second, polled every 2.5 s.
    MissionsSystem::StartRound();
    GameData::ResetSessionStats();
    // 600 frames of 0.1 s make a run of 60 s and 1200 m. The statistic counts thousandths of a
    // metre, so it can reach 1200000, and the rank at 1000000 is passed after 50 s.
    for (int frame = 1; frame <= 600; ++frame) {
        // The time is worked out from the frame number instead of being summed, so rounding errors
        // do not build up over 600 steps.
        const float run = frame * 0.1f;
        GameData::travelledDistance = run * 20.0f;
        GameData::tricksCompleted = static_cast<int32_t>(run);
        // The engine clock and the frame time are advanced by the same amount. If one were left
        // behind, work timed by the clock and work timed by frames would drift apart.
        engine::Clock::Advance(100ms);
        Frame(0.1f);
        // Frame 300 is 30 s into the run, at 600 m. The fifth trick came at 5 s and the 500 m at
        // 25 s, which gives the order of the toasts; the rank at 1000 m is still ahead.
        if (frame == 300) {
            EXPECT_EQ(toasts, (std::vector<std::string>{"tricks_5", "run_500m"})); // 500 m by 25 s and a poll
            EXPECT_EQ(User().rankId_, "rookie");
        }
    }
    EXPECT_EQ(toasts, (std::vector<std::string>{"tricks_5", "run_500m"}));
    EXPECT_EQ(User().rankId_, "skater"); // past 1000 m, in the round
    EXPECT_EQ(Ids(MissionsSystem::pendingRankUps), std::vector<std::string>{"skater"});
    const int64_t polled = Stat("distance_travelled");
    // At 20 m/s the 2.5 s between two polls cover 50 m. The last poll can therefore be up to 50000
    // short of the full 1200000.
    EXPECT_GE(polled, 1150000);
    EXPECT_LE(polled, 1200000);

    // Game over: the overlay listens and pays each notice as it closes.
    auto pay = [&](Notice n) {
        overlay.push_back(n->id());
        n->Complete();
    };
    MissionsSystem::onMissionCompleteNotification.Subscribe(pay);
    MissionsSystem::onRankUpNotification.Subscribe(pay);
    MissionsSystem::EndRound();
    EXPECT_EQ(overlay, (std::vector<std::string>{"tricks_5", "run_500m", "skater"}));
    // Paid at the rank held when shown: 2 keys, 20 × 1.5 coins, and the rank's 100 coins.
    EXPECT_EQ(GameData::current->keysByMission, 2);
    EXPECT_EQ(GameData::current->coinsByMission, 130);
    EXPECT_EQ(Stat("rounds"), 1);
    EXPECT_EQ(Stat("distance_travelled"), polled); // the round's end does not poll
    EXPECT_FALSE(MissionsSystem::roundActive());

    // The completions are counted in a batch 4 s after the last processing; then everything is saved.
    Play(5.0f);
    // The counter lags behind the completions, so it is read only after the five seconds played
    // here and not straight after the end of the round.
    EXPECT_EQ(Stat("achievements_completed"), 2);
    korvan::Persist::Flush();
    Restart(true);
    EXPECT_EQ(User().rankId_, "skater");
    EXPECT_EQ(Stat("rounds"), 1);
    EXPECT_TRUE(Completed("runs", "run_500m"));

    // The next day the daily set starts over, with fresh bases.
    const int64_t yesterday = User().achs_.at("runs").dayWeekMonth_;
    SetNow(Utc(2024, 5, 7, 9));
    MissionsSystem::Process();
    // The daily record carries the day number, which is one higher on the following day; the old
    // completion belongs to the old record and goes with it.
    EXPECT_EQ(User().achs_.at("runs").dayWeekMonth_, yesterday + 1);
    EXPECT_FALSE(Completed("runs", "tricks_5"));
    // The new base is the tricks total reached so far, so yesterday's tricks do not help today's
    // mission.
    EXPECT_EQ(User().achs_.at("runs").inProgressAchs_.at("tricks_5").statBases_.at("tricks"), Stat("tricks"));
}

// A patch server answering at once, or later when deferred.
struct PatchServer {
    std::optional<std::string> address = "https://cdn.test/missions.json";
    std::optional<std::string> text;
    std::optional<engine::UtcDateTime> expiry;
    int fetches = 0;
    // The callbacks capture this, so the source may be called only while the PatchServer lives.
    // Replies are given inside the call itself, so a test sees the outcome as soon as the download
    // call returns.
    korvan::RemoteTextSource Source()
    {
        korvan::RemoteTextSource s;
        s.requestAddress = [this](korvan::RemoteTextSource::TextReply reply) { reply(address); };
        s.fetchText = [this](const std::string&, korvan::RemoteTextSource::TextReply reply) {
            ++fetches;
            reply(text);
        };
        s.cachedExpiry = [this](const std::string&) { return expiry; };
        return s;
    }
};

TEST_F(MissionsProcessTest, AnAcceptedPatchIsSwappedInByTheUpdate)
{
    const std::string shipped = R"({"updated": "2024-05-01T00:00:00Z", "achSets": []})";
    WriteConfig(shipped);
    PatchServer server;
    server.text = R"({"updated": "2024-05-02T00:00:00Z", "stats": ["x"],
      "achSets": [{"id": "new", "achievements": [{"id": "m", "conditions": [{"stat": "x", "value": 1}]}]}]})";
    // The source has to be in place before the start, because the start already asks for a patch.
    MissionsSystem::patchSource = server.Source();
    Start();
    // The accepted document is only parked in nextConfig. The current configuration stays in use
    // until the update swaps it, so a reply does not change the missions in the middle of other
    // work.
    EXPECT_EQ(MissionsSystem::config_->achSets_.size(), 0u);
    ASSERT_TRUE(MissionsSystem::nextConfig);
    EXPECT_FALSE(MissionsSystem::patching);
    // The server gave no expiry here, and an accepted patch then waits the minimum of five
    // minutes.
    EXPECT_EQ(MissionsSystem::patchContentExpires, now_ + 5min);

    int swaps = 0;
    MissionsSystem::onChangedMissionsConfig = [&] { ++swaps; };
    Frame();
    EXPECT_EQ(swaps, 1);
    EXPECT_FALSE(MissionsSystem::nextConfig);
    EXPECT_EQ(MissionsSystem::config_->achSets_.size(), 1u);
    EXPECT_TRUE(User().achs_.contains("new")); // processed after the swap
    EXPECT_EQ(MissionsSystem::shippedStats, std::vector<std::string>{}); // the shipped document's names

    // The same document again changes nothing, and is asked for again 5 minutes later.
    engine::Clock::Advance(5min + 1s);
    // The offered expiry of one minute is below the five-minute minimum, so the next request is
    // still set five minutes ahead.
    server.expiry = engine::Clock::UtcNow() + 1min;
    Frame(); // the login batch
    Frame();
    EXPECT_EQ(server.fetches, 2);
    // A document with the same text is not taken again, but it does not count as a refusal either:
    // the wait stays at five minutes, not the hour used in the next test.
    EXPECT_FALSE(MissionsSystem::nextConfig);
    EXPECT_EQ(MissionsSystem::patchContentExpires, engine::Clock::UtcNow() + 5min);
    Frame();
    EXPECT_EQ(server.fetches, 2);
}

TEST_F(MissionsProcessTest, RefusedPatchesAreAskedForAgainAfterAnHour)
{
    WriteConfig(R"({"updated": "2024-05-01T00:00:00Z"})");
    // The bounds are exclusive, so with the app at exactly 1.5 both a minimum and a maximum of 1.5
    // refuse the document.
    platform::ApplicationInfo::SetVersion("1.5");
    struct Case {
        const char* name;
        std::optional<std::string> address;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"no configuration", std::nullopt, std::nullopt},
        {"no address", std::string(), std::nullopt},
        {"unavailable", "u", std::nullopt},
        {"empty", "u", std::string()},
        {"not an object", "u", std::string("[1]")},
        {"wrong types", "u", std::string(R"({"updated": "2024-06-01", "ranks": 5})")},
        {"not newer", "u", std::string(R"({"updated": "2024-05-01T00:00:00Z", "achSets": []})")},
        {"app too old", "u", std::string(R"({"updated": "2024-06-01", "minimum-version": "1.5"})")},
        {"app too new", "u", std::string(R"({"updated": "2024-06-01", "maximum-version": "1.5"})")},
    };
    for (const Case& c : cases) {
        PatchServer server;
        server.address = c.address;
        server.text = c.text;
        // The expiry of 30 minutes is shorter than the hour a refusal waits, so the expected 60
        // minutes also show that the hour wins.
        server.expiry = now_ + 30min;
        Restart();
        // The source is set after the restart, so the restart itself does not use this server and
        // the result comes from the explicit call below.
        MissionsSystem::patchSource = server.Source();
        // The earliest time makes the next request due at once; with a later one the download
        // could be put off.
        MissionsSystem::patchContentExpires = korvan::MissionsDate::Earliest();
        MissionsSystem::DownloadMissionsConfig();
        EXPECT_FALSE(MissionsSystem::nextConfig) << c.name;
        EXPECT_FALSE(MissionsSystem::patching) << c.name;
        EXPECT_EQ(MissionsSystem::patchContentExpires, now_ + 60min) << c.name;
        // The server is local to the loop body and its callbacks point to it, so the source is
        // emptied before the server goes away.
        MissionsSystem::patchSource = {};
    }
    // The version is global state and would otherwise stay at 1.5 for later tests.
    platform::ApplicationInfo::Reset();
}

TEST_F(MissionsProcessTest, ABadShippedDocumentGivesAnEmptyConfiguration)
{
    // One real number in a rank refuses the whole document, so the readable set "s" is lost with
    // it.
    WriteConfig(R"({"ranks": [{"id": "a", "value": 1.5}], "achSets": [{"id": "s"}]})");
    Start();
    ASSERT_TRUE(MissionsSystem::config_);
    EXPECT_FALSE(MissionsSystem::config_->usingRanks());
    EXPECT_TRUE(MissionsSystem::config_->achSets_.empty());
    EXPECT_EQ(User().rankId_, "");
    // Any dated patch is newer than it.
    PatchServer server;
    // This patch is older than those in the other tests, yet it is accepted, because the empty
    // configuration has no date to compare with.
    server.text = R"({"updated": "2020-01-01", "ranks": [{"id": "a"}]})";
    MissionsSystem::patchSource = server.Source();
    MissionsSystem::DownloadMissionsConfig();
    EXPECT_TRUE(MissionsSystem::nextConfig);

    // No shipped document at all: an empty configuration and no patch.
    fs::remove(dir_ / "content" / "Korvan" / "missions.json");
    MissionsSystem::patchSource = {};
    Restart();
    ASSERT_TRUE(MissionsSystem::config_);
    // The expiry is still at its starting value, so no request was made without a source.
    EXPECT_EQ(MissionsSystem::patchContentExpires, korvan::MissionsDate::Earliest());
    Add("x", 1);
    Batch();
    // Statistics are counted without any configuration, so a player's progress goes on while there
    // are no missions.
    EXPECT_EQ(Stat("x"), 1);
}

TEST_F(MissionsProcessTest, TheShippedConfigurationRunsAndItsTextsAreTranslated)
{
    engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
    // Texts loaded from the test's own content could still be cached, so the caches are dropped
    // after the content root changes and before the start reads from it.
    korvan::Global::ResetCachesForTesting();
    Start();
    EXPECT_EQ(User().rankId_, "rookie");
    // Every title and description of the shipped ranks and missions has an English text.
    std::vector<std::string> texts;
    for (const auto& rank : *MissionsSystem::config_->ranks_) {
        texts.push_back(rank->title_);
        texts.push_back(rank->desc_);
    }
    for (const auto& set : MissionsSystem::config_->achSets_)
        for (const auto& a : set->achievements_) {
            texts.push_back(a->title_);
            texts.push_back(a->desc_);
        }
    for (const std::string& text : texts) {
        // This has to be fatal, because the next line cuts off the four characters of the prefix
        // and would look up a damaged key if the prefix were absent.
        ASSERT_TRUE(text.starts_with("t9n:")) << text;
        EXPECT_TRUE(korvan::Translation::Has(text.substr(4))) << text;
    }
    // A marked text is looked up first and its placeholder is filled afterwards. Format takes the
    // bare key without the prefix and groups the thousands, so 1234 becomes 1,234.
    EXPECT_EQ(MissionsSystem::GetText("t9n:ach.collect_coins.desc", 100), "Collect 100 coins");
    EXPECT_EQ(korvan::Translation::Format("missions.rankingdistance", {1234, 5678}),
              "1,234 m travelled, 5,678 m to the next rank");

    // A round with nothing in it is enough here: the processing at its end completes the first
    // mission of the starter set.
    MissionsSystem::StartRound();
    MissionsSystem::EndRound();
    EXPECT_TRUE(Completed("starter", "first_run"));
}

} // namespace
