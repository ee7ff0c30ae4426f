/*
 * Exercises AudioManager together with its source pool and the SoundEffect tables, on a null audio
 * device and a fixed random seed. Tests build a manager from a small table of generated clips,
 * make requests, step the engine by frames and read the state of the sources. A frame is about a
 * sixtieth of a second of game time, so frame counts stand for the lengths of fades and delays.
 * Hooks, preferences, content root and the log sink are global, so the fixture sets them before
 * each test and puts them back or clears them afterwards.
 */
#include "core/AudioManager.h"
#include "core/AudioSourcePool.h"
#include "core/Global.h"
#include "core/SoundEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include <unistd.h>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/base/Log.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/io/Prefs.h"
#include "engine/base/Random.h"
#include "engine/io/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Templates.h"
#include "engine/base/Time.h"
#include "engine/scene/Transform.h"

namespace fs = std::filesystem;
using engine::AudioClip;
using engine::AudioClipRef;
using engine::AudioSource;
using engine::GameObject;
using engine::Prefs;
using korvan::AudioManager;
using korvan::AudioSourcePool;
using korvan::SoundEffect;
using korvan::SoundType;

namespace {

constexpr int RATE = engine::AudioMixer::DEFAULT_SAMPLE_RATE;

// Fills the clip with a constant level, since only its name and length matter here. Tests use
// clips of several seconds where a sound must still be playing after some frames.
AudioClipRef Clip(const std::string& name, float seconds)
{
    return AudioClip::Create(name, 1, RATE, std::vector<float>(static_cast<size_t>(seconds * RATE), 0.25f));
}

SoundEffect Entry(SoundType type, std::vector<AudioClipRef> clips, bool timeScalePitch = true, bool important = false)
{
    SoundEffect fx;
    fx.name = std::string(SoundEffect::TypeName(type));
    fx.type = type;
    fx.clips = std::move(clips);
    fx.timeScalePitch = timeScalePitch;
    fx.important = important;
    return fx;
}

class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep tests that run at the same time from sharing a
        // preferences file.
        dir_ = fs::temp_directory_path() / ("korvan-audio-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Read before it is replaced, so that TearDown can restore it.
        previousContent_ = engine::Resources::ContentRoot();
        engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
        korvan::Global::ResetCachesForTesting();
        Prefs::SetFilePath(dir_ / "prefs.json");
        // Only errors are kept, so warnings do not make a test fail. The lambda captures the
        // fixture, which is why TearDown must remove the sink.
        engine::Log::SetSink([this](engine::Log::Level level, std::string_view m) {
            if (level == engine::Log::Level::Error)
                errors.emplace_back(m);
        });
        // The device, volume and seed are set before the engine starts, so nothing begins on a
        // real device or with random state from another test.
        engine::AudioDevice::Use(std::make_unique<engine::NullAudioDevice>());
        engine::AudioListener::SetVolume(1.0f);
        engine::Random::InitState(7);
        engine::Engine::Init();
        // These hooks are static and could still hold a lambda from an earlier test.
        AudioManager::gameMusicPath.Clear();
        AudioManager::applyCharacterOverrides.Clear();
        gameMusic = Clip("Game", 30.0f);
        AudioManager::gameMusicPath.Set([] { return std::string("Test/GameMusic"); });
    }

    void TearDown() override
    {
        // Shut down first, while the device, the hooks and the content root that the components
        // may use are still in place.
        engine::Engine::Shutdown();
        AudioManager::gameMusicPath.Clear();
        AudioManager::applyCharacterOverrides.Clear();
        engine::AudioDevice::Use(nullptr);
        engine::AudioListener::SetVolume(1.0f);
        engine::Log::SetSink(nullptr);
        korvan::Global::ResetCachesForTesting();
        engine::Resources::SetContentRoot(previousContent_);
        Prefs::SetFilePath(previousPrefs_);
        fs::remove_all(dir_);
    }

    // A manager built like the packaged template, with a table of our own.
    AudioManager* Make(std::vector<SoundEffect> table)
    {
        root = GameObject::Create("AudioManager");
        // Kept inactive while it is built: the manager must not wake before its table and clips
        // are filled in.
        root->SetActive(false);
        for (const char* child : {"Music", "Ambient"}) {
            auto* s = GameObject::Create(child, root->transform())->AddComponent<AudioSource>();
            s->playOnAwake = false;
            s->SetLoop(true);
        }
        GameObject::Create("AudioSourcePool", root->transform())->AddComponent<AudioSourcePool>();
        auto* m = root->AddComponent<AudioManager>();
        m->soundEffects = std::move(table);
        m->homeMusicClip = Clip("Home", 10.0f);
        m->outroClip = Clip("Outro", 3.0f);
        m->ambientClip = Clip("Ambient", 4.0f);
        // The theme's music, as if loaded before.
        m->gameMusicClip = gameMusic;
        // Wakes the whole tree at once. Tests read values such as effectMin right after Make,
        // without stepping a frame, so the table is indexed here.
        root->SetActive(true);
        return m;
    }

    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine::Engine::Step();
    }

    static AudioSourcePool& Pool() { return *AudioSourcePool::instance; }
    // Slots are numbered in ring order. On a fresh pool the first request uses slot 0, the next
    // slot 1, and so on.
    static AudioSource& Slot(int i) { return *Pool().sources[static_cast<size_t>(i)].source; }

    // previousPrefs_ takes the current path when the fixture is constructed, before SetUp points
    // it at the temporary directory.
    fs::path dir_, previousContent_, previousPrefs_ = Prefs::FilePath();
    std::vector<std::string> errors;
    GameObject* root = nullptr;
    AudioClipRef gameMusic;
};

TEST_F(AudioManagerTest, PackagedManagerHasAClipForEverySound)
{
    GameObject* tpl = engine::Templates::Load("Korvan/Base/Audio/AudioManager");
    ASSERT_TRUE(tpl) << (errors.empty() ? "" : errors.front());
    AudioManager::gameMusicPath.Clear(); // the default run music
    GameObject* copy = engine::Instantiate(tpl);
    auto* m = copy->GetComponent<AudioManager>();
    ASSERT_TRUE(m);
    EXPECT_TRUE(errors.empty()) << errors.front();
    std::set<SoundType> seen;
    for (auto& fx : m->soundEffects) {
        EXPECT_FALSE(fx.clips.empty()) << fx.name;
        for (const auto& c : fx.clips)
            ASSERT_TRUE(c && c->samples() > 0) << fx.name;
        // A set, so two entries of one type count once and the size below is the number of
        // distinct types.
        seen.insert(fx.type);
    }
    EXPECT_EQ(seen.size(), 38u);
    // The lowest and highest type numbers in the packaged table.
    EXPECT_EQ(m->effectMin, 1);
    EXPECT_EQ(m->effectMax, 92);
    ASSERT_TRUE(m->homeMusicClip && m->outroClip && m->ambientClip);
    // The ring test below relies on this size of sixteen.
    ASSERT_EQ(Pool().sources.size(), 16u);

    Frames(1);
    m->StartMusic();
    ASSERT_TRUE(m->gameMusicClip);
    EXPECT_EQ(m->gameMusicClip->resourcePath(), "Korvan/Base/Audio/Music/Default_Level");
    EXPECT_TRUE(m->musicMainSource->isPlaying());
    m->PlaySoundEffect(SoundType::Jump);
    EXPECT_TRUE(Slot(0).isPlaying());
    EXPECT_EQ(Slot(0).outputAudioMixerGroup()->name(), "SFX");
}

TEST_F(AudioManagerTest, RequestsOutsideTheTableDoNothing)
{
    auto* m = Make({Entry(SoundType::UI_Select, {Clip("a", 1)}), Entry(SoundType::Crash, {Clip("b", 1)})});
    // The bounds are the type numbers of the two entries, 5 and 64. The lookup table has a place
    // for each number between them, 64 - 5 + 1 = 60, most of them empty.
    EXPECT_EQ(m->effectMin, 5);
    EXPECT_EQ(m->effectMax, 64);
    ASSERT_EQ(m->sortedEffects.size(), 60u);
    // None of these has an entry. Jump, for one, is 83 and lies above the upper bound. An unmoved
    // nextIndex shows that the request was refused before it took a slot.
    for (SoundType t : {SoundType::UI_Click, SoundType::UI_Button_Forward, SoundType::Jump, SoundType::None}) {
        m->PlaySoundEffect(t);
        EXPECT_EQ(Pool().nextIndex, 0) << static_cast<int>(t);
    }
    m->PlaySoundEffect(SoundType::Crash);
    EXPECT_EQ(Pool().nextIndex, 1);

    // An entry without clips still takes its slot, silently.
    m->SetClipArray({}, SoundType::Crash);
    m->PlaySoundEffect(SoundType::Crash);
    EXPECT_EQ(Pool().nextIndex, 2);
    EXPECT_FALSE(Slot(1).isPlaying());

    // An empty table finds nothing.
    auto* empty = Make({});
    EXPECT_TRUE(empty->sortedEffects.empty());
    empty->PlaySoundEffect(SoundType::Crash);
}

TEST_F(AudioManagerTest, TheRingCutsOffTheOldestUnlessItIsImportant)
{
    auto* m = Make({Entry(SoundType::Crash, {Clip("crash", 5)}, true, true), Entry(SoundType::Jump, {Clip("jump", 5)})});
    for (int i = 0; i < 16; ++i)
        m->PlaySoundEffect(SoundType::Jump);
    // Sixteen requests on sixteen slots bring the index back to 0.
    EXPECT_EQ(Pool().nextIndex, 0);
    // Lets slot 0 play on for a moment; without that, a restart at time 0 could not be told from a
    // sound left alone.
    Frames(3);
    const float before = Slot(0).time();
    EXPECT_GT(before, 0.0f);
    m->PlaySoundEffect(SoundType::Jump); // cuts the oldest, which starts over
    EXPECT_FLOAT_EQ(Slot(0).time(), 0.0f);

    // Sixteen important sounds: a further request is dropped, the ring still advances.
    for (int i = 0; i < 16; ++i)
        m->PlaySoundEffect(SoundType::Crash);
    // The extra jump had moved the index to 1, and sixteen more requests bring it round to 1
    // again. The jumps were not important, so each slot now holds a crash.
    EXPECT_EQ(Pool().nextIndex, 1);
    Frames(3);
    const float playing = Slot(1).time();
    // No frame passes between reading the time and this request, so an equal time proves that the
    // crash in slot 1 was neither restarted nor replaced.
    m->PlaySoundEffect(SoundType::Jump);
    EXPECT_EQ(Pool().nextIndex, 2);
    EXPECT_EQ(Slot(1).clip()->name(), "crash");
    EXPECT_FLOAT_EQ(Slot(1).time(), playing);
}

TEST_F(AudioManagerTest, PitchFollowsTheTimeScaleForSoundsThatAskForIt)
{
    auto* m = Make({Entry(SoundType::Jump, {Clip("jump", 5)}), Entry(SoundType::UI_Click, {Clip("click", 5)}, false)});
    // Set after Make, which shows that the pitch is read from the entry at each request.
    m->soundEffects[1].pitch = 1.2f;
    engine::Time::SetTimeScale(0.3f);
    m->PlaySoundEffect(SoundType::Jump);
    m->PlaySoundEffect(SoundType::UI_Click);
    // The jump's pitch of 1 is multiplied by the time scale of 0.3. The click was entered with
    // timeScalePitch off and keeps its 1.2.
    EXPECT_FLOAT_EQ(Slot(0).pitch(), 0.3f);
    EXPECT_FLOAT_EQ(Slot(1).pitch(), 1.2f);
    engine::Time::SetTimeScale(1.0f);
    // A playing slot follows the time scale while it plays, not just when it starts.
    Frames(1);
    EXPECT_FLOAT_EQ(Slot(0).pitch(), 1.0f);
    EXPECT_FLOAT_EQ(Slot(1).pitch(), 1.2f);
    // A slot that has stopped goes back to pitch 1.
    Slot(1).Stop();
    Frames(1);
    EXPECT_FLOAT_EQ(Slot(1).pitch(), 1.0f);
}

TEST_F(AudioManagerTest, RandomClipsNeverRepeatTheLastPick)
{
    SoundEffect two = Entry(SoundType::Jump, {Clip("a", 1), Clip("b", 1)});
    std::vector<std::string> picks;
    for (int i = 0; i < 6; ++i)
        picks.push_back(two.GetRandomClip()->name());
    // The last index starts at 0, so "a" is barred from the first pick. With two clips the rest is
    // forced, and the order does not depend on the seed.
    EXPECT_EQ(picks, (std::vector<std::string>{"b", "a", "b", "a", "b", "a"}));

    SoundEffect three = Entry(SoundType::Jump, {Clip("a", 1), Clip("b", 1), Clip("c", 1)});
    std::string last = three.GetRandomClip()->name();
    EXPECT_NE(last, "a");
    for (int i = 0; i < 50; ++i) {
        std::string next = three.GetRandomClip()->name();
        EXPECT_NE(next, last);
        last = next;
    }
    // A single clip has to repeat, so the rule does not apply to it, and an entry without clips
    // gives null.
    SoundEffect one = Entry(SoundType::Jump, {Clip("only", 1)});
    EXPECT_EQ(one.GetRandomClip()->name(), "only");
    EXPECT_EQ(one.lastIndex, 0);
    EXPECT_EQ(Entry(SoundType::Jump, {}).GetRandomClip(), nullptr);
}

TEST_F(AudioManagerTest, SoundSwitchIsSavedOnlyWhenItChanges)
{
    auto* m = Make({Entry(SoundType::Jump, {Clip("a", 1)})});
    m->EnableSound(true);
    // The fixture starts without a preferences file, so its existence shows whether anything was
    // saved.
    EXPECT_FALSE(fs::exists(dir_ / "prefs.json")) << "unchanged: nothing written";
    m->EnableSound(false);
    EXPECT_FALSE(m->IsSoundEnabled());
    // The preference stores "off": switching sound off writes 1, and switching it on removes the
    // key. A missing key therefore means sound is on.
    EXPECT_EQ(Prefs::GetInt(AudioManager::KEY_SOUND_OFF), 1);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.0f);
    EXPECT_TRUE(fs::exists(dir_ / "prefs.json"));
    m->EnableSound(true);
    EXPECT_FALSE(Prefs::HasKey(AudioManager::KEY_SOUND_OFF));
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f);

    // A new manager reads the stored switches.
    Prefs::SetInt(AudioManager::KEY_SOUND_OFF, 1);
    Prefs::SetInt(AudioManager::KEY_MUSIC_OFF, 1);
    // Built after the preferences are set, because the switches are read as the manager wakes.
    auto* next = Make({Entry(SoundType::Jump, {Clip("a", 1)})});
    EXPECT_FALSE(next->IsSoundEnabled());
    EXPECT_FALSE(next->IsMusicEnabled());
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.0f);
}

TEST_F(AudioManagerTest, WithMusicOffTheRunFadesTheAmbienceInFromARandomPlace)
{
    Prefs::SetInt(AudioManager::KEY_MUSIC_OFF, 1);
    auto* m = Make({Entry(SoundType::Jump, {Clip("a", 1)})});
    Frames(1);
    m->StartMusic();
    EXPECT_FALSE(m->music_main->activeSelf());
    EXPECT_FALSE(m->musicMainSource->isPlaying());
    EXPECT_TRUE(m->ambientFading);
    EXPECT_TRUE(m->ambientSource->isPlaying());
    // Read before any frame has passed, so a time above zero comes from the random starting place
    // and not from playing.
    EXPECT_GT(m->ambientSource->time(), 0.0f);
    Frames(29); // half a second of game time
    EXPECT_NEAR(m->ambientSource->volume(), 0.5f, 0.02f);
    // 62 frames in all, just over the one second the fade takes.
    Frames(33);
    EXPECT_FLOAT_EQ(m->ambientSource->volume(), 1.0f);
    EXPECT_FALSE(m->ambientFading);

    // Turning music on plays it and silences the ambience.
    m->EnableMusic(true);
    EXPECT_TRUE(m->musicMainSource->isPlaying());
    EXPECT_FALSE(m->ambientSource->gameObject()->activeSelf());
    EXPECT_FALSE(Prefs::HasKey(AudioManager::KEY_MUSIC_OFF));
}

TEST_F(AudioManagerTest, AStoppedFadeLetsTheAmbienceComeBack)
{
    auto* m = Make({Entry(SoundType::Jump, {Clip("a", 1)})});
    Frames(1);
    m->StartMusic();
    m->EnableMusic(false);
    // Ten frames bring the volume to about 10/60, or 0.17, clearly above the 0.05 checked after
    // the restart.
    Frames(10); // the fade-in is under way
    ASSERT_TRUE(m->ambientFading);
    ASSERT_GT(m->ambientSource->volume(), 0.1f);
    // A revive restarts the music: the running fade stops, and with music
    // off a new fade-in starts from silence instead of being refused.
    m->StartMusic();
    EXPECT_TRUE(m->ambientFading);
    EXPECT_LT(m->ambientSource->volume(), 0.05f);
    Frames(62);
    EXPECT_FLOAT_EQ(m->ambientSource->volume(), 1.0f);
    EXPECT_FALSE(m->ambientFading);

    // The same after turning music on in the middle of a fade-in.
    m->PlayOutro(false);
    Frames(10);
    // Going to the home music must end the fade too, or it would go on raising the ambience there.
    m->PlayHomeMusic();
    EXPECT_FALSE(m->ambientFading);
}

TEST_F(AudioManagerTest, TheOutroPlaysOncePerRun)
{
    auto* m = Make({Entry(SoundType::Jump, {Clip("a", 1)})});
    Frames(1);
    m->StartMusic();
    m->PlayOutro(false);
    EXPECT_EQ(m->musicMainSource->clip(), m->outroClip);
    EXPECT_FALSE(m->musicMainSource->loop());
    EXPECT_TRUE(m->ambientFading);
    // Swaps the clip by hand. Otherwise the outro would still be set from the first call, and an
    // ignored second call would look the same as an obeyed one.
    m->musicMainSource->SetClip(gameMusic);
    m->PlayOutro(false);
    EXPECT_EQ(m->musicMainSource->clip(), gameMusic) << "second outro of the run ignored";

    // The next run may play it again, after the delay.
    m->StartMusic();
    m->PlayOutro(true);
    // Half a second in, the delay is still running; after 62 frames, about one second, it is over.
    Frames(30);
    EXPECT_EQ(m->musicMainSource->clip(), gameMusic);
    Frames(32);
    EXPECT_EQ(m->musicMainSource->clip(), m->outroClip);
    EXPECT_TRUE(m->musicMainSource->isPlaying());
}

TEST_F(AudioManagerTest, IntroSkipJumpsIntoTheRunMusic)
{
    auto* m = Make({Entry(SoundType::Jump, {Clip("a", 1)})});
    Frames(1);
    m->StartMusic();
    // Turned off so that the check below shows IntroSkipped switching the loop on itself.
    m->musicMainSource->SetLoop(false);
    m->IntroSkipped();
    EXPECT_TRUE(m->musicMainSource->loop());
    EXPECT_NEAR(m->musicMainSource->time(), AudioManager::GAME_MUSIC_START, 1e-3f);
    m->StopMusic();
    EXPECT_FALSE(m->musicMainSource->isPlaying());
}

TEST_F(AudioManagerTest, DipAndCreditsFadesAndTheirStop)
{
    auto* m = Make({Entry(SoundType::Jump, {Clip("a", 1)})});
    Frames(1);
    m->StartMusic();
    m->DipMusic(true);
    // A dip takes about half a second, so 31 frames are just enough to reach a third of the
    // volume. The way back takes as long.
    Frames(31);
    EXPECT_NEAR(m->musicMainSource->volume(), 1.0f / 3.0f, 1e-5f);
    m->DipMusic(false);
    Frames(31);
    EXPECT_FLOAT_EQ(m->musicMainSource->volume(), 1.0f);

    m->PlayCreditsMusic();
    // The fade-out takes about 30 frames: half the volume is left after 15 and none after 35. By
    // frame 50 the run music is playing at full volume.
    Frames(15);
    EXPECT_NEAR(m->musicMainSource->volume(), 0.5f, 0.04f);
    Frames(20);
    EXPECT_FLOAT_EQ(m->musicMainSource->volume(), 0.0f);
    Frames(15);
    EXPECT_FLOAT_EQ(m->musicMainSource->volume(), 1.0f);
    EXPECT_EQ(m->musicMainSource->clip(), gameMusic);
    EXPECT_TRUE(m->musicMainSource->isPlaying());

    // Leaving the credits half way: the home music comes back at full volume.
    m->PlayCreditsMusic();
    // Ten frames in, the volume is already falling, so the full volume checked below has to be set
    // by PlayHomeMusic.
    Frames(10);
    m->PlayHomeMusic();
    EXPECT_FLOAT_EQ(m->musicMainSource->volume(), 1.0f);
    EXPECT_EQ(m->musicMainSource->clip(), m->homeMusicClip);
    // Brings the total to 50 frames, past the point where the credits would have changed the clip.
    // The home clip still being there shows that their sequence was stopped.
    Frames(40);
    EXPECT_EQ(m->musicMainSource->clip(), m->homeMusicClip);
}

TEST_F(AudioManagerTest, HomeSceneStartsTheHomeMusicAndOverridesApply)
{
    engine::SceneManager::RegisterScene(2, "Home");
    engine::SceneManager::LoadScene("Home");
    // The scene change is complete only after a step, and the manager must be built in the new
    // scene to see that it is the home scene.
    Frames(1);
    ASSERT_EQ(engine::SceneManager::ActiveScene().name(), "Home");
    auto voice = Clip("voice", 1);
    AudioManager::applyCharacterOverrides.Set([&](std::vector<SoundEffect>& table) {
        // The table has two PlayerScream entries, of which only the first is replaced, and no
        // UI_Error entry, so that override finds nothing to change.
        SoundEffect::ApplyOverrides(table, {{SoundType::PlayerScream, {voice}}, {SoundType::UI_Error, {voice}}});
    });
    auto* m = Make({Entry(SoundType::PlayerScream, {Clip("scream", 1)}), Entry(SoundType::PlayerScream, {Clip("second", 1)}),
                    Entry(SoundType::Jump, {Clip("jump", 1)})});
    EXPECT_TRUE(m->isHomeGameScene);
    Frames(1);
    EXPECT_EQ(m->musicMainSource->clip(), m->homeMusicClip);
    EXPECT_TRUE(m->musicMainSource->isPlaying());
    EXPECT_EQ(m->soundEffects[0].clips.front(), voice) << "the first entry of the type";
    EXPECT_EQ(m->soundEffects[1].clips.front()->name(), "second");
    EXPECT_EQ(m->soundEffects[2].clips.front()->name(), "jump");
    // The build list is static and would otherwise still hold this scene in later tests.
    engine::SceneManager::ClearBuildList();
}

TEST_F(AudioManagerTest, SoundsFollowOrArePlacedAtTheirSource)
{
    auto* m = Make({Entry(SoundType::HitMetal, {Clip("metal", 5)})});
    GameObject* car = GameObject::Create("Car");
    car->transform()->SetPosition({5, 0, 7});
    // Placed but not attached: the source stays under the pool and is moved to the car's position.
    m->PlaySoundEffect(SoundType::HitMetal, true, false, car->transform());
    EXPECT_EQ(Slot(0).transform()->parent(), Pool().xForm);
    EXPECT_EQ(Slot(0).transform()->position(), glm::vec3(5, 0, 7));
    EXPECT_FLOAT_EQ(Slot(0).spatialBlend(), 1.0f);
    EXPECT_FLOAT_EQ(Slot(0).minDistance(), 10.0f);

    m->PlaySoundEffect(SoundType::HitMetal, true, true, car->transform());
    // Attached: the source becomes a child of the car at its origin, so it moves with the car and
    // is destroyed with it.
    EXPECT_EQ(Slot(1).transform()->parent(), car->transform());
    EXPECT_EQ(Slot(1).transform()->localPosition(), glm::vec3(0));

    // A 3D request without a place does not fail.
    m->PlaySoundEffect(SoundType::HitMetal, true, false, nullptr);
    EXPECT_TRUE(Slot(2).isPlaying());
    m->PlaySoundEffect(SoundType::HitMetal);
    // A flat sound has a blend of 0 and a minimum distance of 15, against 1 and 10 for the placed
    // one above.
    EXPECT_FLOAT_EQ(Slot(3).spatialBlend(), 0.0f);
    EXPECT_FLOAT_EQ(Slot(3).minDistance(), 15.0f);

    // The car goes away with the attached slot: the slot gets a new source.
    GameObject::Destroy(car);
    // Destroyed objects go away when the frame is processed, so one step is needed before the slot
    // is really empty.
    Frames(1);
    // Turns the ring back to the slot whose source was lost with the car, so the next request has
    // to replace it.
    Pool().nextIndex = 1;
    m->PlaySoundEffect(SoundType::HitMetal);
    ASSERT_TRUE(Pool().sources[1].source);
    EXPECT_TRUE(Slot(1).isPlaying());
    EXPECT_EQ(Slot(1).transform()->parent(), Pool().xForm);
}

TEST_F(AudioManagerTest, SoundTablesReportBadEntries)
{
    // In order: an object instead of a list, an unknown type name, a clip that does not exist,
    // text for a number, and a number that is no sound type.
    for (const char* bad : {R"({"type": "Jump"})", R"([{"type": "Nope"}])", R"([{"type": "Jump", "clips": ["No/Clip"]}])",
                            R"([{"type": "Jump", "volume": "loud"}])", R"([{"type": 12}])"}) {
        std::string error;
        EXPECT_FALSE(SoundEffect::TableFromJson(nlohmann::ordered_json::parse(bad), &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    auto table = SoundEffect::TableFromJson(nlohmann::ordered_json::parse(
        R"([{"type": 83, "important": true, "minDistance": 3}, {"type": "Crash", "timeScalePitch": false}])"));
    ASSERT_TRUE(table);
    // A type may be given as a number or as a name; 83 is Jump.
    EXPECT_EQ((*table)[0].type, SoundType::Jump);
    EXPECT_TRUE((*table)[0].important);
    EXPECT_FLOAT_EQ((*table)[0].minDistance, 3.0f);
    // A field left out of the entry keeps its default, here 50.
    EXPECT_FLOAT_EQ((*table)[0].maxDistance, 50.0f);
    EXPECT_FALSE((*table)[1].timeScalePitch);
}

} // namespace
