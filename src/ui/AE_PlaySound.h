#pragma once

#include "core/AudioManager.h"
#include "core/SessionTally.h"
#include "engine/scene/Component.h"

namespace korvan {

// An animation event target: PlaySound plays a sound effect of the audio
// manager (not spatial, not attached).
class AE_PlaySound : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<AE_PlaySound>& f)
    {
        f.Field("sound", &AE_PlaySound::sound);
        f.Method("PlaySound", &AE_PlaySound::PlaySound);
    }

    AudioManager::SoundType sound = AudioManager::SoundType::None;

    void PlaySound()
    {
        SessionTally::Add("animation-events.play-sound");
        if (AudioManager::instance)
            AudioManager::instance->PlaySoundEffect(sound, false, false);
    }
};

} // namespace korvan
