// The sound of a session as the engine's audio layer plays it: which
// sources sound which clips in the splash, at home and in a run.
#include <gtest/gtest.h>

#include "GameProcessFixture.h"

#include <functional>
#include <map>
#include <set>
#include <string>

#include <glm/geometric.hpp>

#include "core/AudioManager.h"
#include "core/AudioSourcePool.h"
#include "flow/FrontEnd.h"
#include "flow/Splash.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/io/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "rider/Korvan.h"
#include "world/Pickup.h"

namespace korvan {
namespace {

constexpr const char* MUSIC = "Korvan/Base/Audio/Music/";
constexpr const char* SFX = "Korvan/Base/Audio/SFX/";

class SceneAudioTest : public GameProcessFixture {
protected:
    void SetUp() override { StartSession(20915); }
    void TearDown() override { EndSession(); }

    static std::string Scene() { return engine::SceneManager::ActiveScene().name(); }

    // Notes every clip a source sounds after each frame, by scene.
    void AfterFrame() override
    {
        for (engine::AudioSource* source : engine::GameObject::FindObjectsOfType<engine::AudioSource>())
            if (source->isPlaying() && source->clip())
                heard[Scene()].insert(source->clip()->resourcePath());
    }

    bool Heard(const std::string& scene, const std::string& clip) const
    {
        auto it = heard.find(scene);
        return it != heard.end() && it->second.count(clip) > 0;
    }
    // Whether any clip whose path starts with one of `prefixes` sounded in the scene.
    bool HeardAny(const std::string& scene, std::initializer_list<std::string> prefixes) const
    {
        auto it = heard.find(scene);
        if (it == heard.end())
            return false;
        for (const std::string& clip : it->second)
            for (const std::string& p : prefixes)
                if (clip.rfind(p, 0) == 0)
                    return true;
        return false;
    }

    static std::string MusicClip()
    {
        const AudioManager* audio = AudioManager::instance;
        if (!audio || !audio->musicMainSource || !audio->musicMainSource->isPlaying() ||
            !audio->musicMainSource->clip())
            return {};
        return audio->musicMainSource->clip()->resourcePath();
    }

    std::map<std::string, std::set<std::string>> heard;
};

TEST_F(SceneAudioTest, TheSplashChimesOnceWhenTheBarPassesHalfway)
{
    Splash* splash = engine::GameObject::FindObjectOfType<Splash>();
    ASSERT_NE(splash, nullptr);
    engine::AudioSource* sound = splash->gameObject()->GetComponentInChildren<engine::AudioSource>(true);
    ASSERT_NE(sound, nullptr);
    StepUntil([] { return false; }, 1, false);
    ASSERT_TRUE(sound->clip()) << "the splash's clip is packaged";
    EXPECT_EQ(sound->clip()->resourcePath(), "Korvan/SplashAudio");
    EXPECT_GT(sound->clip()->length(), 0.3f);

    int starts = 0, stops = 0;
    bool was = false;
    float fillAtStart = -1.0f;
    float fillBefore = splash->fill();
    const bool home = StepUntil([&] {
        if (Scene() == "Home")
            return true;
        const bool now = sound->isPlaying();
        if (now && !was) {
            ++starts;
            fillAtStart = fillBefore;
        }
        stops += !now && was;
        was = now;
        fillBefore = splash->fill();
        return false;
    }, 60 * 20, false);
    ASSERT_TRUE(home);
    EXPECT_EQ(starts, 1) << "it plays once and is not started again";
    EXPECT_EQ(stops, 1) << "it rings out before the front end takes over";
    // The frame it started began above half, and the one before did not.
    EXPECT_GT(fillAtStart, 0.5f);
    EXPECT_LE(fillAtStart - 1.0f / 60.0f, 0.5f + 1e-4f);
}

TEST_F(SceneAudioTest, HomeAndTheRunPlayTheirMusicAndTheRunsSoundsAreHeard)
{
    ASSERT_TRUE(StepUntil([] { return Scene() == "Home" && MusicClip() != ""; }, 60 * 20));
    ASSERT_NE(AudioManager::instance, nullptr);
    EXPECT_TRUE(AudioManager::instance->isHomeGameScene);
    EXPECT_EQ(MusicClip(), std::string(MUSIC) + "Home");
    EXPECT_EQ(engine::GameObject::FindObjectsOfType<AudioManager>().size(), 1u);

    // The run: its manager knows it is not home and the theme's music plays
    // from the intro on.
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Intro); }, 60 * 30));
    StepUntil([] { return false; }, 2);
    ASSERT_NE(AudioManager::instance, nullptr);
    EXPECT_FALSE(AudioManager::instance->isHomeGameScene);
    EXPECT_EQ(MusicClip(), std::string(MUSIC) + "Default_Level");
    EXPECT_EQ(engine::GameObject::FindObjectsOfType<AudioManager>().size(), 1u);

    // The ears ride with the camera that draws the run.
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 60 * 30));
    StepUntil([] { return false; }, 30);
    ASSERT_NE(engine::AudioListener::current(), nullptr);
    ASSERT_NE(engine::Camera::main(), nullptr);
    EXPECT_LT(glm::distance(engine::AudioListener::current()->transform()->position(),
                            engine::Camera::main()->transform()->position()),
              0.01f);

    // A pickup's collection sound plays in the world at the player's rider.
    Pickup::playSound.Invoke(static_cast<int32_t>(SoundType::ShieldPickup), glm::vec3(0.0f));
    const AudioSourcePool* pool = AudioSourcePool::instance;
    ASSERT_NE(pool, nullptr);
    const auto& slot = pool->sources[static_cast<size_t>((pool->nextIndex + pool->numSources - 1) % pool->numSources)];
    ASSERT_TRUE(slot.source && slot.source->isPlaying() && slot.source->clip());
    EXPECT_EQ(slot.source->clip()->resourcePath(), std::string(SFX) + "ShieldPickup");
    EXPECT_EQ(slot.source->spatialBlend(), 1.0f);
    ASSERT_NE(Korvan::Instance, nullptr);
    EXPECT_LT(glm::distance(slot.source->transform()->position(), Korvan::Instance->transform()->position()), 0.01f);

    // The pause screen counts back into the run with its beeps.
    auto press = [this] {
        input().FeedKey(engine::KeyCode::Escape, true);
        StepUntil([] { return false; }, 1, false);
        input().FeedKey(engine::KeyCode::Escape, false);
        StepUntil([] { return false; }, 10, false);
    };
    press();
    ASSERT_TRUE(RunStateMachine::instance->paused());
    press();
    ASSERT_TRUE(StepUntil([] { return !RunStateMachine::instance->paused(); }, 60 * 4, false));
    EXPECT_TRUE(Heard("Level", std::string(SFX) + "CountBeep")) << "the screens' sounds reach the manager";

    ASSERT_TRUE(StepUntil([] { return InState(LevelState::GameOver); }, 60 * 300));
    StepUntil([] { return false; }, 120);
    EXPECT_TRUE(HeardAny("Level", {std::string(SFX) + "CoinPickup"})) << "the coins ring as they are collected";
    EXPECT_TRUE(HeardAny("Level", {std::string(SFX) + "PlayerHurt", std::string(SFX) + "PlayerScream",
                                   std::string(SFX) + "HitFlesh", std::string(SFX) + "Crash"}))
        << "the crash is heard";
    EXPECT_TRUE(Heard("Level", std::string(MUSIC) + "Outro")) << "the outro follows the crash";

    // Back home, the home music again.
    ASSERT_TRUE(StepUntil([] { return Scene() == "Home" && MusicClip() != ""; }, 60 * 60));
    EXPECT_TRUE(AudioManager::instance->isHomeGameScene);
    EXPECT_EQ(MusicClip(), std::string(MUSIC) + "Home");
}

// The settings screen's switches at home act on the scene's manager: sound
// off silences everything through the listener, music off swaps the music
// for the ambience; both are kept in the settings and come back on.
TEST_F(SceneAudioTest, TheSettingsSwitchesAtHomeReachTheManager)
{
    ASSERT_TRUE(StepUntil([] { return Scene() == "Home"; }, 60 * 20, false));
    StepUntil([] { return false; }, 40, false); // past the front end's input grace
    engine::GameObject* frontEnd = engine::GameObject::Find("FrontEnd");
    ASSERT_TRUE(frontEnd);
    engine::GameObject* screens = frontEnd->GetComponent<FrontEnd>()->screens;
    ASSERT_TRUE(screens);
    auto click = [&](const char* path) { ClickElement(*screens->transform(), path); };
    // The first visit waits on the splash screen for a tap.
    click("Home/Splash/Back");
    StepUntil([] { return false; }, 40, false); // past the front end's input grace
    AudioManager* audio = AudioManager::instance;
    ASSERT_TRUE(audio && audio->IsSoundEnabled() && audio->IsMusicEnabled());
    click("Home/Front/Settings");

    click("Home/Settings/Grid/Audio/Sound");
    EXPECT_FALSE(audio->IsSoundEnabled());
    EXPECT_EQ(engine::AudioListener::volume(), 0.0f);
    EXPECT_EQ(engine::Prefs::GetInt(AudioManager::KEY_SOUND_OFF, 0), 1);
    click("Home/Settings/Grid/Audio/Sound");
    EXPECT_TRUE(audio->IsSoundEnabled());
    EXPECT_EQ(engine::AudioListener::volume(), 1.0f);
    EXPECT_FALSE(engine::Prefs::HasKey(AudioManager::KEY_SOUND_OFF));

    heard.clear();
    click("Home/Settings/Grid/Audio/Music");
    StepUntil([] { return false; }, 60, false);
    EXPECT_FALSE(audio->IsMusicEnabled());
    EXPECT_EQ(MusicClip(), "") << "the music stops";
    EXPECT_TRUE(Heard("Home", std::string(MUSIC) + "Ambient_City")) << "the ambience fades in";
    EXPECT_EQ(engine::Prefs::GetInt(AudioManager::KEY_MUSIC_OFF, 0), 1);
    click("Home/Settings/Grid/Audio/Music");
    EXPECT_TRUE(audio->IsMusicEnabled());
    EXPECT_EQ(MusicClip(), std::string(MUSIC) + "Home");
    EXPECT_FALSE(engine::Prefs::HasKey(AudioManager::KEY_MUSIC_OFF));
}

} // namespace
} // namespace korvan
