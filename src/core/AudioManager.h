#pragma once

#include "core/SoundEffect.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/base/Hook.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Task.h"

#include <climits>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
class Transform;
} // namespace engine

namespace korvan {

// The scene's music, ambience and table sound effects, with the player's
// sound and music switches (kept in the local settings). Present in the
// Home scene and in the game scene; its children "Music" and "Ambient" hold
// the music and ambience sources. The music dip, ambient fade-in, delayed
// outro and credits cross-fade are tasks in game time.
class AudioManager : public engine::Component {
public:
    using SoundType = korvan::SoundType;

    static constexpr const char* KEY_SOUND_OFF = "sound_off";
    static constexpr const char* KEY_MUSIC_OFF = "music_off";
    // The run music of a theme that names none, under the resource root.
    static constexpr const char* DEFAULT_GAME_AUDIO_PATH = "Base/Audio/Music/Default_Level";
    // Where the intro hands over to the run music (seconds into it).
    static constexpr float GAME_MUSIC_START = 18.4f;

    static AudioManager* instance;

    // The current theme's run music path under the resource root (installed
    // by the themes); DEFAULT_GAME_AUDIO_PATH while none is installed.
    static engine::Hook<std::string()> gameMusicPath;
    // Replaces clips of the table with the current character's sounds
    // (installed by the character data; see SoundEffect::ApplyOverrides).
    static engine::Hook<void(std::vector<SoundEffect>&)> applyCharacterOverrides;

    static void RegisterFields(engine::ComponentFields<AudioManager>& f);

    // Scene data.
    std::vector<SoundEffect> soundEffects;
    // A sound table asset read when created, while soundEffects is empty.
    std::string soundTablePath;
    int effectMin = INT_MAX;
    int effectMax = 0;
    std::vector<int> sortedEffects; // index into soundEffects per type - effectMin, -1 for gaps
    bool soundEnabled = true;
    engine::Ref<engine::GameObject> music_main;
    float outroDelay = 1.0f;
    engine::AudioClipRef gameMusicClip;
    engine::AudioClipRef homeMusicClip;
    engine::AudioClipRef outroClip;
    engine::AudioClipRef ambientClip;
    bool isHomeGameScene = false;
    bool outroPlayed = false;
    bool musicEnabled = true;
    engine::Ref<engine::AudioSource> musicMainSource;
    engine::Ref<engine::AudioSource> ambientSource;
    float defaultVolume = 1.0f;
    bool ambientFading = false;

    // Plays a table sound through the source pool: 3D at parentSource (or
    // following it with attach), else 2D. Nothing for a type without entry,
    // or without a pool.
    void PlaySoundEffect(SoundType type, bool spatial3D = false, bool attach = false,
                         engine::Transform* parentSource = nullptr);
    bool IsSoundEnabled() const { return soundEnabled; }
    bool IsMusicEnabled() const { return musicEnabled; }
    void EnableSound(bool enable);
    void EnableMusic(bool enable);
    void DipMusic(bool dip);
    void StartMusic();
    void IntroSkipped();
    void StopMusic();
    void PlayOutro(bool delayed);
    void PlayCreditsMusic();
    void PlayHomeMusic();
    void SetClipArray(std::vector<engine::AudioClipRef> clips, SoundType type);

    // The entry played for a type, or nullptr.
    SoundEffect* FindEffect(SoundType type);
    // Builds effectMin, effectMax and sortedEffects from soundEffects.
    void SortEffects();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void LoadGameMusic();
    void StopFades();
    void StartAmbientFade();
    engine::Task VolumeLerp(float level);
    engine::Task AmbientFadeIn();
    engine::Task DelayedOutro();
    engine::Task CreditsCrossFade();

    bool creditsFading_ = false;
};

} // namespace korvan
