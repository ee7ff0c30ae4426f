#pragma once

#include "engine/scene/Component.h"

namespace engine {
class Transform;
}

namespace korvan {

// A trigger volume in a course section that pins the action camera to a
// fixed point while the rider is inside it. Every collider of the rider
// object or its body counts: the zone holds the camera from the first
// entering until the last has left.
class ActionCameraZone : public engine::Component {
public:
    // The child a zone without a point set takes as its point.
    static constexpr const char* ZONE_POINT = "ZonePoint";

    engine::Transform* zonePoint = nullptr;
    int enterCount = 0;
    int korvanLayer = -1;
    int riderLayer = -1;

    void Awake() override;
    void OnEnable() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    bool Counts(const engine::Collider& other) const;
};

} // namespace korvan
