#pragma once

#include "engine/base/Hook.h"
#include "engine/scene/Component.h"

namespace korvan {

class Rider;

// On each limb of the rider body: forwards the limb's collisions to the
// body as impacts, and rattles on vehicles.
class RiderBone : public engine::Component {
public:
    // Whether an object carries a vehicle (the traffic installs it).
    static engine::Hook<bool(const engine::GameObject& object)> isVehicle;

    Rider* rider = nullptr;
    float soundRate = 0.15f;
    float nextSound = 0.0f;

    void Awake() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
};

} // namespace korvan
