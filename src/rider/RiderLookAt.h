#pragma once

#include <array>

#include "engine/base/LayerMask.h"
#include "engine/scene/Component.h"

namespace engine {
class Collider;
class Transform;
} // namespace engine

namespace korvan {

class ILookAtConstraint;
class SkateController;

// Makes the rider's head look at the nearest object of interest in front of
// the rider: every frame it scans a sphere above the head and hands the
// nearest hit to the head's look-at constraint, telling it only when the
// nearest object changes.
class RiderLookAt : public engine::Component {
public:
    static constexpr int HIT_BUFFER_SIZE = 20;
    static constexpr float SCAN_HEIGHT = 2.5f;

    bool active = true;
    engine::Transform* xForm = nullptr;
    SkateController* controller = nullptr;
    engine::LayerMask layerOfInterest;
    float MaxScanDistance = 20.0f;
    std::array<engine::Collider*, HIT_BUFFER_SIZE> hitBuffer{};
    engine::Transform* closest = nullptr;
    ILookAtConstraint* lookAt = nullptr;

    void Scan();
    void SetActive(bool isActive);

    void Awake() override;
    void Update() override;
};

} // namespace korvan
