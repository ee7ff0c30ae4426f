/*
 * Puts a listener and the audio manager's template into a scene, and sets the callbacks that
 * choose the run music and play pickup sounds. Create sets the callbacks before it instantiates
 * the manager, so they are ready when it wakes. Each callback looks up the theme, manager or rider
 * when called, so it follows later changes.
 */
#include "flow/SceneAudio.h"

#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

#include "core/AudioManager.h"
#include "core/SoundEffect.h"
#include "flow/CameraListener.h"
#include "course/KorvanThemeInfo.h"
#include "course/ThemeInfo.h"
#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "rider/Korvan.h"
#include "world/Pickup.h"

namespace korvan {

void SceneAudio::InstallHooks()
{
    AudioManager::gameMusicPath.Set([] {
        // No theme, a theme of another type and an empty path all end in the default music.
        const auto* theme = dynamic_cast<const KorvanThemeInfo*>(ThemeInfo::current());
        return theme && !theme->gameAudioPath.empty() ? theme->gameAudioPath
                                                      : std::string(AudioManager::DEFAULT_GAME_AUDIO_PATH);
    });
    // Heard at the player's rider, left where it was collected.
    Pickup::playSound.Set([](int32_t sound, const glm::vec3&) {
        // Ids outside 1 to 255 are dropped before the cast, so 0 and 256 play nothing.
        if (!AudioManager::instance || sound <= 0 || sound > UINT8_MAX)
            return;
        engine::Transform* at = Korvan::Instance ? Korvan::Instance->transform() : nullptr;
        AudioManager::instance->PlaySoundEffect(static_cast<SoundType>(sound), at != nullptr, false, at);
    });
}

AudioManager* SceneAudio::Create()
{
    InstallHooks();
    engine::GameObject::Create(LISTENER)->AddComponent<CameraListener>();
    std::string error;
    engine::GameObject* tpl = engine::Templates::Load(TEMPLATE, &error);
    if (!tpl) {
        engine::Log::Error("scene audio: " + error);
        return nullptr;
    }
    engine::InstantiateOptions options;
    options.cloneSuffix = false;
    engine::GameObject* manager = engine::Instantiate(tpl, options);
    return manager ? manager->GetComponent<AudioManager>() : nullptr;
}

} // namespace korvan
