#pragma once

#include <glm/vec3.hpp>

#include "engine/animation/AnimationCurve.h"
#include "engine/scene/Component.h"

namespace engine {
class Transform;
}

namespace korvan {

// The board tilt of a board model: rolls the deck and turns the two trucks
// in opposite directions with the rider's lean, as in a carve.
class SkateboardAnimator : public engine::Component {
public:
    float maxBoardAngle = 30.0f;
    engine::AnimationCurve boardCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    float maxTruckAngle = 20.0f;
    engine::AnimationCurve truckCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    engine::Transform* boardTransform = nullptr;
    engine::Transform* frontTruckTransform = nullptr;
    engine::Transform* rearTruckTransform = nullptr;
    glm::vec3 boardRotationBase{0.0f};
    glm::vec3 frontTruckRotationBase{0.0f};
    glm::vec3 rearTruckRotationBase{0.0f};

    // Takes the three nodes' base angles.
    void TakeBase();
    // The tilt for a lean factor L.
    void UpdateBoardAngle(float leanFactor);
    void UpdateTruckAngle(float leanFactor);

    void Awake() override;
    // Reads the player rider's lean (a ghost's board follows the player's
    // lean as well).
    void Update() override;
};

} // namespace korvan
