#pragma once

#include <string>

#include <glm/vec3.hpp>

#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// Spawns particle effects where things enter, leave or hit an object (a
// hedge, a puddle), with the "GrassHit" sound, both rate-limited in game
// time (entries and exits spawn without a limit).
class FXTrigger : public engine::Component {
public:
    // The "GrassHit" sound, 3D at a position, not attached (the audio manager).
    static engine::Hook<void(const glm::vec3& position)> playGrassHit;

    std::string enter;
    std::string exit;
    std::string collide;
    int32_t sound = 0; // 0: silent; any other value switches the sound on
    float maxFXRate = 0.25f;
    float nextFX = 0.0f;
    float maxSoundRate = 0.25f;
    float nextSound = 0.0f;

    static void RegisterFields(engine::ComponentFields<FXTrigger>& f)
    {
        f.Field("enter", &FXTrigger::enter);
        f.Field("exit", &FXTrigger::exit);
        f.Field("collide", &FXTrigger::collide);
        f.Field("sound", &FXTrigger::sound);
        f.Field("maxFXRate", &FXTrigger::maxFXRate);
        f.Field("maxSoundRate", &FXTrigger::maxSoundRate);
    }

    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    void Spawn(const std::string& fx, const glm::vec3& at, const glm::vec3& velocity);
    void PlaySound(const glm::vec3& at);
    glm::vec3 VelocityOf(engine::Collider& other) const;
};

} // namespace korvan
