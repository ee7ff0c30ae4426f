// A reward whose payment the end of the process cuts short is paid exactly
// once by the next start: a child process of this test completes a mission
// and ends itself at each step between the notice and its payment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "missions/MissionsTestFixture.h"

extern char** environ;

using korvan::GameData;
using korvan::MissionsStatOp;
using korvan::MissionsSystem;
namespace fs = std::filesystem;

namespace {

constexpr const char* STEP_VARIABLE = "KORVAN_MISSIONS_KILL_STEP";
constexpr int KILLED = 42;

const char* CONFIG = R"({"stats": ["coins"], "ranks": [{"id": "r", "stat": "d", "value": 0, "multiplier": 1}],
  "achSets": [{"id": "s", "achievements": [
    {"id": "m", "conditions": [{"stat": "coins", "comparison": "GreaterEqual", "value": 1}],
     "reward": {"qty": 10, "rewardId": "coins"}}]}]})";

class MissionsRewardKill : public missions_test::MissionsFixture {
protected:
    // Runs this test program's child test in this test's folder; its exit code.
    int RunChild(const std::string& step)
    {
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        std::vector<std::string> args = {self, "--gtest_filter=MissionsRewardKill.DISABLED_Child",
                                         "--gtest_also_run_disabled_tests"};
        std::vector<std::string> env = {std::string(SHARED_DIR_VARIABLE) + "=" + dir_.string(),
                                        std::string(STEP_VARIABLE) + "=" + step};
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        std::vector<char*> argv, envp;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
            return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The next start of the game: the player data and the progress as the
    // child left them.
    void NextStart()
    {
        GameData::current.reset();
        ASSERT_TRUE(GameData::Load());
        Restart(true);
        Frame();
    }
};

// The child: the mission completes outside a run with nobody listening
// (its notice is held and saved), then the process ends at the step named.
TEST_F(MissionsRewardKill, DISABLED_Child)
{
    const char* step = std::getenv(STEP_VARIABLE);
    ASSERT_TRUE(step);
    const std::string at = step;
    WriteConfig(CONFIG);
    Start();
    GameData::Save();
    MissionsSystem::faultPoint = [at](std::string_view s) {
        if (s == at)
            std::_Exit(KILLED);
    };
    MissionsSystem::AddStatMod("coins", MissionsStatOp::Add, 1);
    Batch();
    ASSERT_EQ(MissionsSystem::pendingMissionCompletes.size(), 1u);
    Frame(); // the progress with its held notice is written
    korvan::Persist::Flush();
    if (at == "held")
        std::_Exit(KILLED);
    // The overlay's popup closes: the reward is paid.
    MissionsSystem::pendingMissionCompletes.front()->Complete();
    std::_Exit(1);
}

TEST_F(MissionsRewardKill, TheNextStartPaysARewardCutShortExactlyOnce)
{
    for (const char* step : {"held", "reward-marked", "reward-paid"}) {
        SCOPED_TRACE(step);
        ASSERT_EQ(RunChild(step), KILLED);
        NextStart();
        if (std::string(step) == "held") {
            // Never shown: held again for the overlay, and not paid yet.
            EXPECT_EQ(GameData::current->coinsByMission, 0);
            ASSERT_EQ(MissionsSystem::pendingMissionCompletes.size(), 1u);
            EXPECT_EQ(MissionsSystem::pendingMissionCompletes.front()->id(), "m");
            MissionsSystem::pendingMissionCompletes.front()->Complete();
            MissionsSystem::pendingMissionCompletes.front()->Complete();
        } else {
            // Its popup was closed: settled at the start, nothing left to show.
            EXPECT_TRUE(MissionsSystem::pendingMissionCompletes.empty());
        }
        EXPECT_EQ(GameData::current->coinsByMission, 10);
        EXPECT_TRUE(User().notices_.empty());
        // And the start after that pays nothing more.
        Frame();
        korvan::Persist::Flush();
        NextStart();
        EXPECT_EQ(GameData::current->coinsByMission, 10);
        EXPECT_TRUE(MissionsSystem::pendingMissionCompletes.empty());
        EXPECT_TRUE(Completed("s", "m"));
    }
}

} // namespace
