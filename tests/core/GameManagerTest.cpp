/*
 * Tests first start, later starts and damaged saves by faking game launches inside one test
 * process. The fixture points the save path at a folder of its own, pins the clock and installs
 * analytics hooks that append text to calls. Relaunch flushes the queued writes and clears the
 * loaded state, so the next LoadGameData has the files on disk to go by. Path, clock and hooks are
 * static state, so TearDown puts them back before it removes the folder.
 */
#include "core/GameManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/GameData.h"
#include "core/Persist.h"
#include "engine/base/Clock.h"

namespace fs = std::filesystem;
using korvan::GameData;
using korvan::GameManager;
using korvan::Persist;

namespace {

// 2026-01-02 03:04:05 UTC.
constexpr int64_t FIXED_TICKS = 639029198450000000;

// One launch of the game after another, in one folder.
class GameManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep parallel runs, and the tests of one run, out of
        // each other's folders.
        dir_ = fs::temp_directory_path() /
               ("korvan-gm-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        GameData::SetSaveGamePath(dir_);
        engine::Clock::SetFixedUtcNow(engine::Clock::FromFileTicks(FIXED_TICKS));
        GameManager::analyticsLogOnline = [this] { calls.push_back("online"); };
        GameManager::analyticsLogStartup = [this](engine::UtcDateTime created, int32_t coins) {
            calls.push_back("startup " + std::to_string(engine::Clock::ToFileTicks(created)) + " " +
                            std::to_string(coins));
        };
        Relaunch();
    }
    void TearDown() override
    {
        // Queued writes must land while the save path still names this folder and the folder still
        // exists.
        Persist::Flush();
        // The hooks capture this, so they may not outlive the fixture object.
        GameManager::analyticsLogOnline = nullptr;
        GameManager::analyticsLogStartup = nullptr;
        Relaunch();
        engine::Clock::SetFixedUtcNow(std::nullopt);
        GameData::SetSaveGamePath({});
        fs::remove_all(dir_);
    }
    // What a new process starts with: the queued writes done, nothing loaded.
    void Relaunch()
    {
        Persist::Flush();
        GameData::current.reset();
        GameData::newSaveGame = false;
        GameManager::firstTimePlayerAds = false;
        calls.clear();
    }
    fs::path File(const std::string& ext) const { return dir_ / ("savegame" + ext); }

    fs::path dir_;
    std::vector<std::string> calls;
};

} // namespace

TEST_F(GameManagerTest, FirstStartCreatesTheSaveAndTheNextLoadsIt)
{
    GameManager::LoadGameData();
    ASSERT_TRUE(GameData::IsLoaded());
    EXPECT_TRUE(GameData::IsNewSaveGame());
    EXPECT_TRUE(GameManager::firstTimePlayerAds);
    // The order counts too: online comes before startup, and a new save reports 0 coins.
    EXPECT_EQ(calls, (std::vector<std::string>{"online", "startup " + std::to_string(FIXED_TICKS) + " 0"}));
    Persist::Flush();
    ASSERT_TRUE(fs::exists(File(".dat"))) << "the new save is written at once";
    auto content = Persist::ReadAllBytes(File(".dat"), true);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->size(), GameData::RECORD_SIZE);

    GameData::AddPresentCoins(40);
    GameData::Save();
    Relaunch();
    // One second later (10,000,000 ticks of 100 ns), so a creation date taken anew on this load
    // would show in the startup entry.
    engine::Clock::SetFixedUtcNow(engine::Clock::FromFileTicks(FIXED_TICKS + 10'000'000));
    GameManager::LoadGameData();
    ASSERT_TRUE(GameData::IsLoaded());
    EXPECT_FALSE(GameData::IsNewSaveGame());
    EXPECT_FALSE(GameManager::firstTimePlayerAds);
    EXPECT_EQ(GameData::current->coinsByPresent, 40);
    // The creation date is the first start's, the coins those saved.
    EXPECT_EQ(calls, (std::vector<std::string>{"online", "startup " + std::to_string(FIXED_TICKS) + " 40"}));
}

TEST_F(GameManagerTest, LoadsOncePerProcess)
{
    GameManager::LoadGameData();
    GameData* loaded = GameData::current.get();
    GameData::AddMissionCoins(5);
    // With the list emptied and no Relaunch, a second load that did the work again would leave an
    // entry here or a different pointer.
    calls.clear();
    GameManager::LoadGameData();
    EXPECT_EQ(GameData::current.get(), loaded);
    EXPECT_EQ(GameData::current->coinsByMission, 5) << "unsaved changes stay";
    EXPECT_TRUE(calls.empty());

    // Without the analytics hooks installed the load still goes through.
    Relaunch();
    GameManager::analyticsLogOnline = nullptr;
    GameManager::analyticsLogStartup = nullptr;
    GameManager::LoadGameData();
    EXPECT_TRUE(GameData::IsLoaded());
}

TEST_F(GameManagerTest, EveryUnreadableSaveIsKeptAside)
{
    // Three bytes are too short for a record, so the load sets them aside and starts a new save.
    ASSERT_TRUE(Persist::WriteAllBytes(File(".dat"), std::vector<uint8_t>{1, 2, 3}, true));
    GameManager::LoadGameData();
    EXPECT_TRUE(GameData::IsNewSaveGame());
    EXPECT_TRUE(GameManager::firstTimePlayerAds);
    Relaunch();

    // The new save is damaged too: its copies go aside beside the first ones.
    ASSERT_TRUE(fs::exists(File(".dat")));
    ASSERT_TRUE(Persist::WriteAllBytes(File(".dat"), std::vector<uint8_t>{4, 5, 6}, true));
    GameManager::LoadGameData();
    EXPECT_TRUE(GameData::IsNewSaveGame());
    // The flush in here puts the second new save on disk, which the last load of this test reads.
    Relaunch();
    // The first damaged file gets the suffix .bad and the second .bad1, so neither overwrites the
    // other.
    EXPECT_EQ(Persist::ReadAllBytes(File(".dat.bad"), true), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(Persist::ReadAllBytes(File(".dat.bad1"), true), (std::vector<uint8_t>{4, 5, 6}));

    GameManager::LoadGameData();
    EXPECT_FALSE(GameData::IsNewSaveGame()) << "the save written after them reads";
}
