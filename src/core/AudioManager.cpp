/*
 * Runs the music, the ambient sound and the sound effects from one component, reached through a
 * static pointer. Awake finds the child sources, loads the effect table, indexes it by type and
 * reads the two stored switches; effect requests then go through that index to the source pool.
 * Music and ambient take turns: switching music off fades the ambient in, and switching it on
 * deactivates the ambient object. Timed changes run as tasks on the component, and StartMusic and
 * PlayHomeMusic stop those before they set a clip.
 */
#include "core/AudioManager.h"

#include "core/AudioSourcePool.h"
#include "core/Global.h"

#include "engine/audio/AudioListener.h"
#include "engine/scene/GameObject.h"
#include "engine/base/Log.h"
#include "engine/io/Prefs.h"
#include "engine/base/Random.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/base/Time.h"
#include "engine/scene/Transform.h"

#include <algorithm>

namespace korvan {

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<AudioManager>("AudioManager"), true);

float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

// The stored keys mean "off", so a key that was never written reads as 0 and the switch counts as
// on.
bool SwitchOn(const char* key) { return engine::Prefs::GetInt(key, 0) == 0; }
} // namespace

AudioManager* AudioManager::instance = nullptr;
engine::Hook<std::string()> AudioManager::gameMusicPath;
engine::Hook<void(std::vector<SoundEffect>&)> AudioManager::applyCharacterOverrides;

void AudioManager::RegisterFields(engine::ComponentFields<AudioManager>& f)
{
    f.Field("soundTablePath", &AudioManager::soundTablePath)
        .Field("outroDelay", &AudioManager::outroDelay)
        .Field("homeMusicClip", &AudioManager::homeMusicClip)
        .Field("outroClip", &AudioManager::outroClip)
        .Field("ambientClip", &AudioManager::ambientClip)
        .Field("defaultVolume", &AudioManager::defaultVolume);
}

// Builds a table from type to position in soundEffects, so a lookup needs no search. Types 3, 5
// and 6 give effectMin 3 and four slots holding 0, -1, 1, 2, where -1 marks a type without an
// entry. When a type occurs twice, the later entry wins.
void AudioManager::SortEffects()
{
    effectMin = INT_MAX;
    effectMax = 0;
    for (const auto& fx : soundEffects) {
        effectMin = std::min(effectMin, static_cast<int>(fx.type));
        effectMax = std::max(effectMax, static_cast<int>(fx.type));
    }
    sortedEffects.clear();
    // An empty table has no extent: every request finds nothing.
    if (soundEffects.empty())
        return;
    sortedEffects.assign(static_cast<size_t>(effectMax - effectMin + 1), -1);
    for (size_t i = 0; i < soundEffects.size(); ++i)
        sortedEffects[static_cast<size_t>(static_cast<int>(soundEffects[i].type) - effectMin)] = static_cast<int>(i);
}

// Gives null for a type without an entry. The pointer leads into soundEffects, so it must not be
// kept across a change to that vector's size.
SoundEffect* AudioManager::FindEffect(SoundType type)
{
    const int t = static_cast<int>(type);
    if (sortedEffects.empty() || t < effectMin || t > effectMax)
        return nullptr;
    const int index = sortedEffects[static_cast<size_t>(t - effectMin)];
    if (index < 0 || static_cast<size_t>(index) >= soundEffects.size())
        return nullptr;
    return &soundEffects[static_cast<size_t>(index)];
}

void AudioManager::Awake()
{
    instance = this;
    if (engine::Transform* music = transform()->Find("Music")) {
        music_main = engine::Ref<engine::GameObject>(music->gameObject());
        musicMainSource = engine::Ref<engine::AudioSource>(music->gameObject()->GetComponent<engine::AudioSource>());
    }
    if (engine::Transform* ambient = transform()->Find("Ambient"))
        ambientSource = engine::Ref<engine::AudioSource>(ambient->gameObject()->GetComponent<engine::AudioSource>());
    if (ambientSource)
        ambientSource->SetVolume(0.0f);

    // A list that is already filled is kept. When loading fails the list stays empty, and effect
    // requests then do nothing.
    if (soundEffects.empty() && !soundTablePath.empty()) {
        std::string error;
        if (auto table = SoundEffect::LoadTable(soundTablePath, &error))
            soundEffects = std::move(*table);
        else
            engine::Log::Error("AudioManager: " + error);
    }
    SortEffects();

    soundEnabled = SwitchOn(KEY_SOUND_OFF);
    engine::AudioListener::SetVolume(soundEnabled ? 1.0f : 0.0f);
    musicEnabled = SwitchOn(KEY_MUSIC_OFF);
    isHomeGameScene = engine::SceneManager::ActiveScene().name() == "Home";
}

void AudioManager::Start()
{
    if (isHomeGameScene) {
        if (musicMainSource)
            musicMainSource->SetClip(homeMusicClip);
        EnableMusic(musicEnabled);
    }
    // The index built in Awake is not rebuilt after this call, so a hook must leave each entry's
    // type and position as they are.
    applyCharacterOverrides.Invoke(soundEffects);
}

void AudioManager::OnDestroy()
{
    // A manager that woke later may already have taken the pointer, and it must stay reachable
    // when this one goes.
    if (instance == this)
        instance = nullptr;
}

void AudioManager::PlaySoundEffect(SoundType type, bool spatial3D, bool attach, engine::Transform* parentSource)
{
    SoundEffect* fx = FindEffect(type);
    if (!fx || !AudioSourcePool::instance)
        return;
    AudioSourcePool::instance->Play(fx->GetRandomClip(), fx->volume, fx->pitch, spatial3D, attach, parentSource,
                                    fx->timeScalePitch, fx->important, fx->minDistance, fx->maxDistance);
}

void AudioManager::EnableSound(bool enable)
{
    if (enable == soundEnabled)
        return;
    if (enable)
        engine::Prefs::DeleteKey(KEY_SOUND_OFF);
    else
        engine::Prefs::SetInt(KEY_SOUND_OFF, 1);
    engine::Prefs::Save();
    soundEnabled = enable;
    engine::AudioListener::SetVolume(enable ? 1.0f : 0.0f);
}

// Callers also pass the current value, to apply the stored switch to the objects again, so there
// is no early return for an unchanged value as in EnableSound.
void AudioManager::EnableMusic(bool enable)
{
    if (music_main)
        music_main->SetActive(enable);
    if (enable) {
        engine::Prefs::DeleteKey(KEY_MUSIC_OFF);
        if (musicMainSource)
            musicMainSource->Play();
        if (ambientSource)
            ambientSource->gameObject()->SetActive(false);
    } else {
        engine::Prefs::SetInt(KEY_MUSIC_OFF, 1);
        StartAmbientFade();
    }
    engine::Prefs::Save();
    musicEnabled = enable;
}

void AudioManager::DipMusic(bool dip) { StartTask(VolumeLerp(dip ? defaultVolume / 3.0f : defaultVolume)); }

void AudioManager::StopFades()
{
    // This also drops an outro still waiting out its delay, which would otherwise replace the
    // music started next.
    StopAllTasks();
    // A fade cut short would otherwise leave its mark: an ambient fade-in
    // that never completes blocks every later one, and a credits cross-fade
    // leaves the music at the volume it had reached.
    if (ambientFading)
        ambientFading = false;
    if (creditsFading_) {
        creditsFading_ = false;
        if (musicMainSource)
            musicMainSource->SetVolume(1.0f);
    }
}

void AudioManager::LoadGameMusic()
{
    // A loaded clip is kept, so gameMusicPath is asked only while no clip is held; a failed load
    // is tried again on the next call.
    if (!gameMusicClip) {
        const std::string path = gameMusicPath.InvokeOr(std::string(DEFAULT_GAME_AUDIO_PATH));
        std::string error;
        gameMusicClip = engine::AudioClip::Load(Global::ResourceRoot() + "/" + path, &error);
        if (!gameMusicClip)
            engine::Log::Warning("AudioManager: " + error);
    }
    if (musicMainSource)
        musicMainSource->SetClip(gameMusicClip);
}

void AudioManager::StartMusic()
{
    StopFades();
    outroPlayed = false;
    LoadGameMusic();
    if (musicMainSource)
        musicMainSource->SetTime(0.0f);
    // Comes last because it calls Play, which needs the clip and position already set. With music
    // off it starts the ambient fade instead.
    EnableMusic(musicEnabled);
}

void AudioManager::IntroSkipped()
{
    // The switch is applied before the early return, so with music off the ambient still starts.
    EnableMusic(musicEnabled);
    if (!musicEnabled || !musicMainSource)
        return;
    // PlayOutro turns looping off on this same source, so it has to be turned on again here.
    musicMainSource->SetLoop(true);
    LoadGameMusic();
    musicMainSource->SetTime(GAME_MUSIC_START);
    musicMainSource->Play();
}

void AudioManager::StopMusic()
{
    if (musicEnabled && musicMainSource)
        musicMainSource->Stop();
}

void AudioManager::PlayOutro(bool delayed)
{
    if (outroPlayed)
        return;
    // Set before the delay begins, so a second call during the wait does nothing. StartMusic
    // clears it, which allows the next outro.
    outroPlayed = true;
    if (delayed) {
        StartTask(DelayedOutro());
        return;
    }
    if (musicMainSource) {
        musicMainSource->SetLoop(false);
        musicMainSource->SetClip(outroClip);
        musicMainSource->SetTime(0.0f);
        musicMainSource->Play();
    }
    StartAmbientFade();
}

void AudioManager::PlayCreditsMusic()
{
    if (musicEnabled)
        StartTask(CreditsCrossFade());
}

void AudioManager::PlayHomeMusic()
{
    StopFades();
    if (!musicEnabled || !musicMainSource)
        return;
    musicMainSource->SetClip(homeMusicClip);
    musicMainSource->SetTime(0.0f);
    musicMainSource->Play();
}

// Swaps the clips inside the existing entry, so the index by type stays valid. Clips for a type
// that is not in the table are dropped.
void AudioManager::SetClipArray(std::vector<engine::AudioClipRef> clips, SoundType type)
{
    for (auto& fx : soundEffects) {
        if (fx.type == type) {
            fx.clips = std::move(clips);
            return;
        }
    }
}

// A request during a running fade is ignored, as a second AmbientFadeIn would start again from
// silence.
void AudioManager::StartAmbientFade()
{
    if (!ambientFading)
        StartTask(AmbientFadeIn());
}

engine::Task AudioManager::VolumeLerp(float level)
{
    constexpr float DURATION = 0.5f;
    float e = 0.0f;
    while (e < DURATION) {
        e += engine::Time::DeltaTime();
        if (musicMainSource)
            musicMainSource->SetVolume(Lerp(musicMainSource->volume(), level, e / DURATION));
        if (ambientSource)
            ambientSource->SetVolume(Lerp(ambientSource->volume(), level, e / DURATION));
        co_await engine::NextFrame();
    }
}

engine::Task AudioManager::AmbientFadeIn()
{
    constexpr float DURATION = 1.0f;
    ambientFading = true;
    if (ambientSource) {
        // Silenced before the object is switched on, so the ambient is not heard at an earlier
        // volume.
        ambientSource->SetVolume(0.0f);
        ambientSource->gameObject()->SetActive(true);
        ambientSource->SetClip(ambientClip);
        // A random starting point keeps the ambient from opening with the same stretch each time;
        // without a clip there is no length to draw from.
        if (ambientClip)
            ambientSource->SetTime(engine::Random::Range(0.0f, ambientClip->length()));
        ambientSource->Play();
    }
    float e = 0.0f;
    while (e < DURATION) {
        e += engine::Time::DeltaTime();
        if (ambientSource)
            ambientSource->SetVolume(e / DURATION);
        co_await engine::NextFrame();
    }
    // The last step can overshoot, say from 0.95 to 1.05, so the exact end volume is set here.
    if (ambientSource)
        ambientSource->SetVolume(1.0f);
    ambientFading = false;
}

engine::Task AudioManager::DelayedOutro()
{
    co_await engine::WaitSeconds(outroDelay);
    // The switch is read after the wait, so music turned off in the meantime stays off and only
    // the ambient fades in.
    if (musicEnabled && musicMainSource) {
        musicMainSource->SetLoop(false);
        musicMainSource->SetClip(outroClip);
        musicMainSource->SetTime(0.0f);
        musicMainSource->Play();
    }
    StartAmbientFade();
}

// Fades the current music out over half a second, holds 0.2 s of silence, then starts the game
// music from its beginning at full volume. The flag stays set while the volume is lowered, which
// tells StopFades whether it has to restore it.
engine::Task AudioManager::CreditsCrossFade()
{
    constexpr float DURATION = 0.5f;
    creditsFading_ = true;
    float e = 0.0f;
    while (e < DURATION) {
        e += engine::Time::DeltaTime();
        if (musicMainSource)
            musicMainSource->SetVolume(1.0f - std::clamp(e / DURATION, 0.0f, 1.0f));
        co_await engine::NextFrame();
    }
    if (musicMainSource)
        musicMainSource->SetVolume(0.0f);
    co_await engine::WaitSeconds(0.2f);
    if (musicMainSource)
        musicMainSource->SetVolume(1.0f);
    creditsFading_ = false;
    LoadGameMusic();
    if (musicMainSource) {
        musicMainSource->SetTime(0.0f);
        musicMainSource->Play();
    }
}

} // namespace korvan
