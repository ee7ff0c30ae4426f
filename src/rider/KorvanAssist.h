#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {
class Collider;
class Transform;
} // namespace engine

namespace korvan {

// A trigger volume on the course that steers the player's rider in a fixed
// direction (its node's forward axis) while the rider is inside.
class KorvanAssist : public engine::Component {
public:
    engine::Transform* directionAssist = nullptr;
    float strength = 1.0f;
    std::vector<engine::Collider*> korvanColliders;

    static void RegisterFields(engine::ComponentFields<KorvanAssist>& f) { f.Field("strength", &KorvanAssist::strength); }

    void Awake() override;
    void OnDisable() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};

} // namespace korvan
