#pragma once

#include <string>

#include <glm/vec3.hpp>

#include "engine/base/Event.h"
#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "ui/IUngroundable.h"
#include "engine/scene/Task.h"

namespace engine {
class Rigidbody;
}

namespace korvan {

class PowerupResize;

// An object the resize powerup can shrink. Pedestrians and passengers
// already thrown (their pelvis no longer kinematic) are left alone; a shrunk
// object gets its scale back when it is switched off (a pooled prop returns
// at its former size).
class Resizable : public engine::Component, public IUngroundable {
public:
    static constexpr const char* LAYER_RESIZE = "PowerupResize";
    static constexpr int32_t SOUND_SHRINK_OBJECT = 0;
    static int resizeLayer;
    // The earliest game time at which any resizable may play its sound.
    static float nextSound;
    // The shrink effect at a position (the particle effects manager).
    static engine::Hook<void(const std::string& fx, const glm::vec3& position)> playFx;
    // The "ShrinkObject" sound, 3D at a position, not attached.
    static engine::Hook<void(const glm::vec3& position)> playShrinkSound;

    // The pelvis body of the pedestrian or passenger on this object (none for
    // a plain prop), and what it does once shrinking starts.
    engine::Rigidbody* pelvis = nullptr;
    std::string effect;
    engine::Transform* prop = nullptr;
    glm::vec3 startScale{1.0f};
    bool isScaled = false;
    engine::Event<> onResize;
    engine::Event<> onShrinkStarted; // the pedestrian stops colliding, the passenger cannot be ejected
    float maxSoundRate = 0.25f;

    static void RegisterFields(engine::ComponentFields<Resizable>& f)
    {
        f.Field("effect", &Resizable::effect);
        f.Field("maxSoundRate", &Resizable::maxSoundRate);
    }

    static void ResetStatics()
    {
        resizeLayer = -1;
        nextSound = 0.0f;
    }

    engine::Event<>& onUnground() override { return onResize; }
    engine::Transform* target() const;
    engine::Task DoResize(PowerupResize* powerup);

    void OnTriggerEnter(engine::Collider& other) override;
    void OnDisable() override;
};

} // namespace korvan
