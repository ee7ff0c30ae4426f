#pragma once

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"

namespace engine {
class Transform;
}

namespace korvan {

// Analytic two-bone solver (the rider's legs): the solver's node is the end
// of a chain root → upper joint → lower joint → end; Resolve bends the two
// joints so that the end reaches the target, or points straight at it when
// it is out of reach.
class IKController : public engine::Component {
public:
    engine::Transform* target = nullptr;
    engine::Transform* bone0 = nullptr;
    engine::Transform* bone1 = nullptr;
    engine::Transform* bone2 = nullptr;
    float length1 = 0.0f;
    float length2 = 0.0f;
    glm::vec3 poleVector{0.0f};
    glm::vec3 crossVec{0.0f};
    glm::vec3 bone1Dir{0.0f};
    // The knee's bend in the rest pose (0 for a straight chain), taken out
    // of the solved bend so that a chain authored bent still reaches.
    float restBend = 0.0f;

    // Takes the chain and its rest pose (run when created).
    void Setup();
    void Resolve();

    void Awake() override;
    void LateUpdate() override;

private:
    bool ready_ = false;
};

} // namespace korvan
