#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace korvan {

class ZindleBezierSpline;

// Moves its object along a Bezier spline at `speed` units per second of
// game time: the position and heading by the speed-evened parameter, the
// roll by the raw length fraction. Without wrap it stops at an end.
// Sessions count "spline-followers" on each one's first frame out.
class ZindleSplineFollower : public engine::Component {
public:
    engine::Ref<ZindleBezierSpline> spline;
    float speed = 0.0f;
    bool wrap = true;
    int seg_i = 0;
    float seg_t = 0.0f;

    static void RegisterFields(engine::ComponentFields<ZindleSplineFollower>& f)
    {
        f.Field("spline", &ZindleSplineFollower::spline);
        f.Field("speed", &ZindleSplineFollower::speed);
        f.Field("wrap", &ZindleSplineFollower::wrap);
    }

    void OnEnable() override { counted_ = false; }
    void Start() override;
    void Update() override;
    // One step of `dt` seconds.
    void Step(float dt);

private:
    bool counted_ = false;
};

} // namespace korvan
