#pragma once

#include <string>

#include "engine/base/Event.h"
#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "ui/IUngroundable.h"

namespace korvan {

class Korvan;

// A collectable on the course (a coin, a powerup pickup, the crash-effect
// pickup): a trigger volume that reports to the pickup manager when the
// player's rider touches it, plays its effect and sound and switches itself
// off. Its onPickup is also the event of the ungroundable interface:
// shadows and walkers standing on it vanish with it.
class Pickup : public engine::Component, public IUngroundable {
public:
    static constexpr const char* TYPE_COIN = "Coin";

    // The run is in play (the run state is Play or Replay); installed by the
    // run state machine. Without one the run counts as in play.
    static engine::Hook<bool()> runInPlay;
    // The collection effect at a position (the particle effects manager).
    static engine::Hook<void(const std::string& fx, const glm::vec3& position)> playFx;
    // The collection sound, 3D at the rider, not attached (the audio manager).
    static engine::Hook<void(int32_t sound, const glm::vec3& position)> playSound;

    bool rotate = true;
    std::string pickupType;
    int korvanLayer = -1;
    int hamsterLayer = -1;
    engine::Event<> onPickup;
    std::string collectFx;
    std::string fx;
    int32_t pickupSound = 0;
    bool isCollected = false;

    template <class Self>
    static void RegisterFields(engine::ComponentFields<Self>& f)
    {
        f.Field("rotate", &Self::rotate);
        f.Field("pickupType", &Self::pickupType);
        f.Field("collectFx", &Self::collectFx);
        f.Field("fx", &Self::fx);
        f.Field("pickupSound", &Self::pickupSound);
    }

    engine::Event<>& onUnground() override { return onPickup; }

    // The rider object a collider stands for: on the "Korvan" layer the one
    // on the collider's object, on the "HamsterBall" layer the player's;
    // none for any other layer.
    Korvan* ToucherOf(engine::Collider& other) const;

    void Awake() override;
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
};

} // namespace korvan
