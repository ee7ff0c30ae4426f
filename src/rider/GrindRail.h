#pragma once

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Task.h"
#include "rider/IGrindRail.h"

namespace engine {
class Spline;
class Transform;
} // namespace engine

namespace korvan {

class Korvan;

// A grindable spline in a course section (a rail, a ledge edge, a straight
// grind). While enabled it watches the player's rider: in the air near the
// rail it steers the rider toward a point a little ahead on the rail, and
// close enough it snaps the rider onto it, telling from which side the
// rider came.
class GrindRail : public engine::Component, public IGrindRail {
public:
    // What one frame's check did.
    enum class Outcome { OutOfPlay, Watching, Assisting, Snapped };

    engine::Spline* spline_ = nullptr;
    engine::Transform* splineXForm = nullptr;
    GrindType type_ = GrindType::Rail;
    bool useCustomSpeed_ = false;
    float customSpeed_ = 15.0f;
    float customSpeedSmoothing_ = 1.0f;
    // The rail's ends and the watched rider, taken once per enable.
    glm::vec3 start{0.0f};
    glm::vec3 end{0.0f};
    Korvan* target = nullptr;

    // IGrindRail.
    engine::Spline* spline() const override { return spline_; }
    GrindType type() const override { return type_; }
    bool useCustomSpeed() const override { return useCustomSpeed_; }
    float customSpeed() const override { return customSpeed_; }
    float customSpeedSmoothing() const override { return customSpeedSmoothing_; }

    // The snap limit at the rider's offset from its nearest rail point:
    // up to maxSnap straight above the rail, minSnap level beside it.
    static float SnapLimit(const glm::vec3& riderToNearest, float minSnap, float maxSnap);
    // The side the rider comes from: Left when the rail's right axis and the
    // rider's forward agree.
    static ApproachDirection Approach(const glm::vec3& railRight, const glm::vec3& riderForward);

    // Takes the rail's ends and the rider (the check task does it once the
    // spline is ready).
    void TakeEnds();
    // One frame's check against the rider.
    Outcome CheckFrame();

    // A course section's rail: the spline beside it on its object, the
    // rail's kind and its own speed.
    static void RegisterFields(engine::ComponentFields<GrindRail>& f)
    {
        f.Field("type", &GrindRail::type_)
            .Field("useCustomSpeed", &GrindRail::useCustomSpeed_)
            .Field("customSpeed", &GrindRail::customSpeed_)
            .Field("customSpeedSmoothing", &GrindRail::customSpeedSmoothing_);
    }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Task GrindCheck();
};

} // namespace korvan
