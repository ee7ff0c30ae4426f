#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/GameData.h"
#include "core/Persist.h"
#include "engine/EngineTestSupport.h"
#include "engine/io/Prefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/NullInput.h"
#include "engine/scene/Templates.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "screens/AdService.h"
#include "screens/ScreenServices.h"
#include "ui/Gamepad.h"

namespace screenstest {

// The run as the screens see it, writing down every call in order.
class RecordingServices : public korvan::ScreenServices {
public:
    std::vector<std::string> calls;
    int revives = 0;
    bool onStartSection = false;
    float distance = 0.0f;
    float speed = 0.0f;
    std::function<void()> pendingFade;

    void Pause(bool paused) override { calls.push_back(paused ? "Pause(true)" : "Pause(false)"); }
    void Restart(bool toHome, bool noAd, bool resetSeed) override
    {
        // Spells out all three flags, so Restart(true, false, true) is logged as
        // "Restart(home,ad,newSeed)". Tests compare these strings exactly.
        calls.push_back(std::string("Restart(") + (toHome ? "home" : "run") + (noAd ? ",noAd" : ",ad") +
                        (resetSeed ? ",newSeed)" : ",sameSeed)"));
    }
    void Revive() override { calls.push_back("Revive"); }
    void SkipRevive() override { calls.push_back("SkipRevive"); }
    void MuteGame() override { calls.push_back("MuteGame"); }
    void UnmuteGame() override { calls.push_back("UnmuteGame"); }
    void RefreshKeys() override { calls.push_back("RefreshKeys"); }
    void ScreenshotMode() override { calls.push_back("ScreenshotMode"); }
    void NotifyOnGameEnd() override { calls.push_back("NotifyOnGameEnd"); }
    void DiscardReplay() override { calls.push_back("DiscardReplay"); }
    void FadeOut(float seconds, std::function<void()> done) override
    {
        // The length is cut to three characters: 0.5 becomes "0.500000" and is logged as
        // "FadeOut(0.5)". The callback is not run but kept in pendingFade, where a test can call
        // it to end the fade; a second fade replaces the first one's callback.
        calls.push_back("FadeOut(" + std::to_string(seconds).substr(0, 3) + ")");
        pendingFade = std::move(done);
    }
    void PlaySound(const std::string& name) override { calls.push_back("Sound " + name); }
    int reviveCount() const override { return revives; }
    bool isOnStartSection() const override { return onStartSection; }
    float travelledDistance() const override { return distance; }
    float forwardSpeed() const override { return speed; }

    // Counts whole matches only: "Pause" does not find "Pause(true)".
    int Count(const std::string& call) const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c == call ? 1 : 0;
        return n;
    }
};

// A rewarded video that answers at once with a set reward.
class ScriptedAds : public korvan::AdService {
public:
    bool ready = true;
    std::string rewardName = "Key";
    int rewardAmount = 1;
    std::vector<std::string> shown;
    bool IsRewardedVideoAvailable() const override { return ready; }
    void ShowRewardedVideo(const std::string& placement, const std::string& name, int amount,
                           std::function<void(const std::string&, int)> onResult,
                           std::function<void()> onClosed) override
    {
        shown.push_back(placement + "/" + name + "/" + std::to_string(amount));
        // The result comes before the closing, both within this call, and either callback may be
        // empty. The reward is the one set in the fields, not the name and amount asked for, so a
        // test can make them differ.
        if (onResult)
            onResult(rewardName, rewardAmount);
        if (onClosed)
            onClosed();
    }
};

// An engine with a stepped clock, loaded player data in a temporary folder,
// the recording run and scripted ads installed.
class ScreensFixture : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine::Engine::SetInput(&input);
        korvan::Gamepad::usingTV = [] { return false; };
        engine::GameObject::Create("global")->AddComponent<korvan::Gamepad>();
        // The process id keeps tests run side by side apart: the fixture's
        // address alone repeats across processes.
        folder = std::filesystem::temp_directory_path() /
                 ("korvan_screens_" + std::to_string(::getpid()) + "_" +
                  std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(folder);
        // The save and preference paths are set before the GameData is made, so that it works in
        // this test's folder from the start.
        korvan::GameData::SetSaveGamePath(folder);
        korvan::GameData::coinsCollected = 0;
        engine::Prefs::SetFilePath(folder / "prefs.json");
        korvan::GameData::current = std::make_unique<korvan::GameData>();
        korvan::ScreenServices::current = &run;
        korvan::AdService::current = &ads;
    }
    void TearDown() override
    {
        // The static pointers lead to members of this fixture and must not outlive it. The folder
        // goes last, after the preferences are cleared and Persist is flushed; the error code
        // keeps a failed removal from throwing.
        korvan::ScreenServices::current = nullptr;
        korvan::AdService::current = nullptr;
        EngineFixture::TearDown();
        engine::Engine::SetInput(nullptr);
        korvan::GameData::current.reset();
        korvan::GameData::SetSaveGamePath({});
        korvan::GameData::coinsCollected = 0;
        engine::Prefs::DeleteAll();
        korvan::Persist::Flush();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    engine::Text* MakeText(const std::string& name, engine::Transform* parent = nullptr)
    {
        auto* go = engine::GameObject::Create(name, parent);
        go->AddComponent<engine::RectTransform>();
        return go->AddComponent<engine::Text>();
    }

    void PressKey(engine::KeyCode key)
    {
        // The step between press and release gives the game a frame in which the key is down, and
        // the last step lets it see the release.
        input.SetKey(key, true);
        Step();
        input.SetKey(key, false);
        Step();
    }

    // A hidden copy of the packaged layout `name` (below "Korvan/UI") under
    // `parent`.
    engine::GameObject* CopyLayout(const char* name, engine::Transform* parent)
    {
        std::string error;
        engine::GameObject* t = engine::Templates::Load(std::string("Korvan/UI/") + name, &error);
        EXPECT_TRUE(t) << error;
        // Unlike a layout that is shown directly, the copy is returned inactive, so the caller
        // decides when it appears.
        engine::GameObject* go = engine::Instantiate(t, parent);
        go->SetActive(false);
        return go;
    }

    // A mouse click in the middle of the object at `path` below `root`,
    // through the input backend.
    void Click(engine::GameObject* root, const char* path)
    {
        engine::Transform* t = root->transform()->Find(path);
        ASSERT_TRUE(t) << path;
        auto corners = t->gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners();
        // Corners 0 and 2 lie opposite each other, so their average is the middle: (100, 50) and
        // (300, 90) give (200, 70). The pointer gets a step of its own there before the button
        // goes down.
        input.SetMousePosition({(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f});
        Step();
        input.SetMouseButton(0, true);
        Step();
        input.SetMouseButton(0, false);
        Step();
    }

    engine::NullInput input;
    RecordingServices run;
    ScriptedAds ads;
    std::filesystem::path folder;
};

} // namespace screenstest
