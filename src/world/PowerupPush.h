#pragma once

#include <vector>

#include "engine/physics/SphereCollider.h"
#include "engine/scene/Ref.h"
#include "world/Powerup.h"

namespace korvan {

class Repellable;

// The push powerup: a sphere trigger on the "PowerupRepel" layer; every
// physics step it throws each repellable it caught away from its centre with
// an explosion-style acceleration and a torque.
class PowerupPush : public Powerup {
public:
    static constexpr float TORQUE = -5.0f;

    engine::SphereCollider* sphereCollider = nullptr;
    float explosionForce = 5.0f;
    float pedestrianUpModifier = 0.5f;
    float vehicleUpModifier = 0.3f;
    std::vector<Repellable*> items;

    static void RegisterFields(engine::ComponentFields<PowerupPush>& f)
    {
        Powerup::RegisterFields(f);
        f.Field("explosionForce", &PowerupPush::explosionForce);
        f.Field("pedestrianUpModifier", &PowerupPush::pedestrianUpModifier);
        f.Field("vehicleUpModifier", &PowerupPush::vehicleUpModifier);
    }

    void AddItem(Repellable* r);
    void RemoveItem(Repellable* r);
    // One physics step of the push on every item, in list order.
    void ApplyPush();

    void FixedUpdate() override;

protected:
    void OnPowerupAwake() override;
};

} // namespace korvan
