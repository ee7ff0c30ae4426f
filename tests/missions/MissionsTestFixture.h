#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/GameData.h"
#include "core/Global.h"
#include "core/Persist.h"
#include "engine/io/AppFolders.h"
#include "engine/base/Clock.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/io/Resources.h"
#include "missions/KorvanMissions.h"
#include "missions/MissionsSystem.h"
#include "ui/Translation.h"

namespace missions_test {

namespace fs = std::filesystem;

inline engine::UtcDateTime Utc(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0)
{
    using namespace std::chrono;
    return time_point_cast<engine::Ticks>(sys_days(year(y) / m / d)) + hours(hh) + minutes(mm) + seconds(ss);
}

// A world for the mission engine: temporary content and data folders, a
// pinned UTC clock, a game clock the test moves, the engine with a global
// object, and a fresh player save. The engine itself is created by Start,
// after the test has written its configuration and progress files.
class MissionsFixture : public ::testing::Test {
protected:
    static constexpr const char* SHARED_DIR_VARIABLE = "KORVAN_MISSIONS_TEST_DIR";

    void SetUp() override
    {
        // A child process of a test works in its parent's folder.
        if (const char* shared = std::getenv(SHARED_DIR_VARIABLE))
            dir_ = shared;
        else
            dir_ = fs::temp_directory_path() / ("korvan-missions-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "content" / "Korvan");
        std::ofstream(dir_ / "content" / "ResourceRoot.txt") << "Korvan";
        previousContent_ = engine::Resources::ContentRoot();
        engine::Resources::SetContentRoot(dir_ / "content");
        engine::AppFolders::SetBase(dir_ / "app");
        korvan::Global::ResetCachesForTesting();
        korvan::Translation::ResetForTesting();
        korvan::Translation::systemLanguageSource = [] { return std::string("English"); };
        korvan::MissionsSystem::ResetForTesting();
        korvan::MissionsSystem::gameTimeSource = [this] { return gameTime_; };
        engine::Clock::SetFixedUtcNow(now_);
        korvan::GameData::SetSaveGamePath(dir_ / "save");
        fs::create_directories(dir_ / "save");
        korvan::GameData::current = std::make_unique<korvan::GameData>();
        korvan::GameData::ResetSessionStats();
        engine::Engine::Init();
        engine::GameObject::Create("Global")->AddComponent<korvan::Global>();
    }

    void TearDown() override
    {
        korvan::Persist::Flush();
        engine::Engine::Shutdown();
        korvan::MissionsSystem::ResetForTesting();
        korvan::KorvanMissions::onAddMissionCoins.Clear();
        korvan::KorvanMissions::onAddMissionKeys.Clear();
        korvan::Translation::ResetForTesting();
        korvan::Translation::systemLanguageSource = nullptr;
        korvan::GameData::current.reset();
        korvan::GameData::ResetSessionStats();
        korvan::GameData::SetSaveGamePath({});
        engine::Clock::SetFixedUtcNow(std::nullopt);
        engine::Resources::SetContentRoot(previousContent_);
        engine::AppFolders::ResetBase();
        korvan::Global::ResetCachesForTesting();
        fs::remove_all(dir_);
    }

    void WriteConfig(const std::string& json) { std::ofstream(dir_ / "content" / "Korvan" / "missions.json") << json; }
    void WriteContent(const std::string& relative, const std::string& text)
    {
        fs::create_directories((dir_ / "content" / relative).parent_path());
        std::ofstream(dir_ / "content" / relative) << text;
    }

    // A new process: the engine and its static state are gone, and so is the
    // progress file unless keepProgress.
    void Restart(bool keepProgress = false)
    {
        korvan::Persist::Flush();
        engine::Engine::Shutdown();
        korvan::MissionsSystem::ResetForTesting();
        korvan::MissionsSystem::gameTimeSource = [this] { return gameTime_; };
        if (!keepProgress)
            fs::remove_all(dir_ / "app");
        engine::Engine::Init();
        engine::GameObject::Create("Global")->AddComponent<korvan::Global>();
        Start();
    }

    korvan::KorvanMissions* Start()
    {
        engine_ = korvan::KorvanMissions::Create();
        return engine_;
    }

    // One frame of the engine's update, after the game clock moved by dt.
    void Frame(float dt = 1.0f / 60.0f)
    {
        gameTime_ += dt;
        engine_->Update();
    }
    // Frames covering `seconds` of game time (the UTC clock moves with it).
    void Play(float seconds, float dt = 0.1f)
    {
        for (float t = 0; t < seconds; t += dt) {
            engine::Clock::Advance(std::chrono::duration_cast<engine::Ticks>(std::chrono::duration<float>(dt)));
            Frame(dt);
        }
    }
    // Sets the UTC clock.
    void SetNow(engine::UtcDateTime t)
    {
        now_ = t;
        engine::Clock::SetFixedUtcNow(t);
    }

    static const korvan::MissionsUser& User() { return *korvan::MissionsSystem::user_; }
    static int64_t Stat(const std::string& name)
    {
        return korvan::MissionsSystem::Stats()[name];
    }
    static bool HasStat(const std::string& name)
    {
        int64_t v = 0;
        return korvan::MissionsSystem::Stats().TryGetValue(name, v);
    }
    static bool Completed(const std::string& set, const std::string& mission)
    {
        auto it = User().achs_.find(set);
        return it != User().achs_.end() && it->second.completedAchs_.contains(mission);
    }
    // Applies the queue and processes, as a batch of the update does.
    static void Batch()
    {
        korvan::MissionsSystem::ApplyStatMods();
        korvan::MissionsSystem::Process();
    }

    fs::path dir_, previousContent_;
    float gameTime_ = 100.0f;
    engine::UtcDateTime now_ = Utc(2024, 5, 6, 12);
    korvan::KorvanMissions* engine_ = nullptr;
};

} // namespace missions_test
