// Assigned missions of a limited set over simulated days, cancelling, and a
// reward set from its offer to its payment.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "missions/MissionsDate.h"
#include "missions/MissionsTestFixture.h"

using korvan::GameData;
using korvan::MissionsStatOp;
using korvan::MissionsSystem;
using missions_test::Utc;
using namespace std::chrono_literals;

namespace {

// Five missions, two active at a time, each on its own plain statistic;
// finishing the assigned ones earns the "bonus" set.
const char* LIMITED_CONFIG = R"({"stats": ["s1", "s2", "s3", "s4", "s5"],
  "rewardSets": [{"id": "bonus", "rewards": [{"rewardId": "coins", "qty": 250}, {"rewardId": "keys", "qty": 1},
                                              {"rewardId": "coins", "qty": 0}]}],
  "achSets": [{"id": "c", "number-active": 2, "achievements": [
    {"id": "m1", "conditions": [{"stat": "s1", "comparison": "GreaterEqual", "value": 1}], "reward": {"qty": 10, "rewardId": "coins"}},
    {"id": "m2", "conditions": [{"stat": "s2", "comparison": "GreaterEqual", "value": 1}], "reward": {"qty": 10, "rewardId": "coins"}},
    {"id": "m3", "conditions": [{"stat": "s3", "comparison": "GreaterEqual", "value": 1}], "reward": {"qty": 10, "rewardId": "coins"}},
    {"id": "m4", "conditions": [{"stat": "s4", "comparison": "GreaterEqual", "value": 1}], "reward": {"qty": 10, "rewardId": "coins"}},
    {"id": "m5", "conditions": [{"stat": "s5", "comparison": "GreaterEqual", "value": 1}], "reward": {"qty": 10, "rewardId": "coins"}}
  ]}]})";

class MissionsAssignmentTest : public missions_test::MissionsFixture {
protected:
    static const korvan::MissionsUserAchSet& Set() { return User().achs_.at("c"); }
    static std::vector<std::string> Assigned() { return Set().missions_; }
    // Completes the assigned missions by one step of each one's statistic.
    static void FinishAssigned()
    {
        for (const std::string& id : Assigned())
            MissionsSystem::AddStatMod("s" + id.substr(1), MissionsStatOp::Add, 1);
        Batch();
    }
    void Later(engine::Ticks span) { SetNow(now_ + span); }
};

TEST_F(MissionsAssignmentTest, TheDailyRefreshAssignsAndReplacesMissionsOverSimulatedDays)
{
    WriteConfig(LIMITED_CONFIG);
    // The engine's start draws two distinct missions, their bases at the
    // statistics' values (none yet: 0).
    Start();
    std::vector<std::string> first = Assigned();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0], first[1]);
    for (const std::string& id : first)
        EXPECT_EQ(Set().inProgressAchs_.at(id).statBases_.at("s" + id.substr(1)), 0) << id;
    int refreshed = 0;
    MissionsSystem::onMissionsRefreshed = [&] { ++refreshed; };
    EXPECT_EQ(User().lastAssignedMissions_, now_);
    EXPECT_EQ(MissionsSystem::GetAssignedMissionsRemaining(), 2);
    EXPECT_FALSE(MissionsSystem::AreAssignedMissionsCompleted());
    // Only the assigned missions are tested: another mission's statistic moves nothing.
    std::string other;
    for (const char* id : {"m1", "m2", "m3", "m4", "m5"})
        if (std::find(first.begin(), first.end(), id) == first.end())
            other = id;
    MissionsSystem::AddStatMod("s" + other.substr(1), MissionsStatOp::Add, 5);
    Batch();
    EXPECT_FALSE(Completed("c", other));

    // A full set ends the refresh without a change or the hook.
    MissionsSystem::RefreshActiveMissions(true);
    EXPECT_EQ(Assigned(), first);
    EXPECT_EQ(refreshed, 0);

    // Both done: they leave the list and two of the three others come in.
    FinishAssigned();
    EXPECT_TRUE(MissionsSystem::AreAssignedMissionsCompleted());
    Later(1h);
    MissionsSystem::RefreshActiveMissions(true);
    EXPECT_EQ(Set().missionsCompletedToday, 2);
    std::vector<std::string> second = Assigned();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(refreshed, 1);
    for (const std::string& id : second) {
        EXPECT_EQ(std::count(first.begin(), first.end(), id), 0) << id << " was just completed";
        // A statistic that moved while its mission was not assigned counts from there.
        const std::string stat = "s" + id.substr(1);
        EXPECT_EQ(Set().inProgressAchs_.at(id).statBases_.at(stat), HasStat(stat) ? Stat(stat) : 0) << id;
    }

    // Done again: one mission is left for two places, so the set's
    // completions are forgotten and, with 4 of 5 completed in the window,
    // only one is drawn (not one of those just completed).
    FinishAssigned();
    Later(1h);
    MissionsSystem::RefreshActiveMissions(true);
    EXPECT_EQ(Set().missionsCompletedToday, 4);
    ASSERT_EQ(Assigned().size(), 1u);
    EXPECT_EQ(std::count(second.begin(), second.end(), Assigned()[0]), 0);
    EXPECT_TRUE(Set().completedAchs_.empty());

    // 25 hours after that assignment the refresh is an hour overdue; the
    // window restarts and the set fills again.
    Later(25h);
    EXPECT_EQ(MissionsSystem::GetTimeTillAssignedMissionsRefresh(), -1h);
    EXPECT_EQ(MissionsSystem::GetTimeSinceAssignedMissionsLast(), 25h);
    MissionsSystem::RefreshActiveMissions(false);
    EXPECT_EQ(Set().missionsCompletedToday, 0);
    EXPECT_EQ(Assigned().size(), 1u) << "no new assignment was asked for";
    MissionsSystem::RefreshActiveMissions(true);
    EXPECT_EQ(Assigned().size(), 2u);
    EXPECT_EQ(MissionsSystem::GetTimeTillAssignedMissionsRefresh(), 24h);

    // Left unfinished a whole day, processing closes them without reward.
    const int32_t coins = GameData::current->coinsByMission;
    Later(24h);
    MissionsSystem::Process();
    EXPECT_EQ(MissionsSystem::GetAssignedMissionsRemaining(), 0);
    EXPECT_TRUE(Assigned().empty());
    EXPECT_EQ(GameData::current->coinsByMission, coins);
}

TEST_F(MissionsAssignmentTest, CancellingAMissionCompletesItWithoutRewardOnce)
{
    WriteConfig(LIMITED_CONFIG);
    Start();
    ASSERT_EQ(Assigned().size(), 2u);
    const std::string id = Assigned()[0];
    int processed = 0;
    MissionsSystem::onProcess = [&] { ++processed; };
    MissionsSystem::CancelMission(id);
    EXPECT_TRUE(Completed("c", id));
    EXPECT_EQ(processed, 1);
    EXPECT_EQ(MissionsSystem::GetAssignedMissionsRemaining(), 1);
    EXPECT_EQ(Assigned().size(), 2u) << "a cancelled mission stays assigned until the refresh";
    // Already done: nothing changes and nothing is processed.
    MissionsSystem::CancelMission(id);
    EXPECT_EQ(processed, 1);
    EXPECT_TRUE(MissionsSystem::pendingMissionCompletes.empty()) << "no notice, no reward";

    MissionsSystem::CancelAllMissions();
    EXPECT_TRUE(Assigned().empty());
    EXPECT_EQ(GameData::current->coinsByMission, 0);
}

TEST_F(MissionsAssignmentTest, ARewardSetIsOfferedOwedAndPaidOnce)
{
    WriteConfig(LIMITED_CONFIG);
    Start();
    // The game offers the first set for the day's missions.
    EXPECT_TRUE(MissionsSystem::RewardOffered());
    EXPECT_FALSE(MissionsSystem::RewardOwed());
    std::vector<std::pair<std::string, int32_t>> lines;
    MissionsSystem::GetOfferedRewards([&](const std::string& kind, int32_t qty) { lines.emplace_back(kind, qty); });
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, int32_t>>{{"coins", 250}, {"keys", 1}, {"coins", 0}}));
    // Not owed while missions remain; an unknown set is not offered.
    MissionsSystem::MoveOfferedRewardToOwedReward();
    EXPECT_FALSE(MissionsSystem::RewardOwed());
    MissionsSystem::SetOfferedReward("nothing");
    EXPECT_EQ(User().rewardOfferedStr, "bonus");
    EXPECT_FALSE(MissionsSystem::AwardOwedReward());

    // Finishing the assigned missions makes it owed; the debt survives a restart.
    int owedRaised = 0, awardedRaised = 0;
    MissionsSystem::onRewardOwed = [&] { ++owedRaised; };
    FinishAssigned();
    EXPECT_EQ(owedRaised, 1);
    EXPECT_TRUE(MissionsSystem::RewardOwed());
    EXPECT_FALSE(MissionsSystem::RewardOffered());
    Frame();
    Restart(true);
    Frame();
    ASSERT_TRUE(MissionsSystem::RewardOwed());
    lines.clear();
    MissionsSystem::GetOwedRewards([&](const std::string& kind, int32_t qty) { lines.emplace_back(kind, qty); });
    EXPECT_EQ(lines.size(), 3u);

    // Paid once: 250 coins and a key (the empty line pays nothing).
    const int32_t coins = GameData::current->coinsByMission;
    MissionsSystem::onRewardOwedAwarded = [&] { ++awardedRaised; };
    EXPECT_TRUE(MissionsSystem::AwardOwedReward());
    EXPECT_EQ(awardedRaised, 1);
    EXPECT_EQ(GameData::current->coinsByMission, coins + 250);
    EXPECT_EQ(GameData::current->keysByMission, 1);
    EXPECT_FALSE(MissionsSystem::RewardOwed());
    EXPECT_FALSE(MissionsSystem::AwardOwedReward());
    EXPECT_TRUE(std::none_of(User().notices_.begin(), User().notices_.end(), [](const auto& n) {
        return n.kind == korvan::MissionsHeldNotice::Kind::RewardSet;
    })) << "the paid set is no longer held";
    Frame();
    Restart(true);
    Frame();
    EXPECT_EQ(GameData::current->coinsByMission, coins + 250);
    EXPECT_FALSE(MissionsSystem::RewardOwed());
}

} // namespace
