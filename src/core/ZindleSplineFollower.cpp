/*
 * Each frame Update hands the frame's time to Step, which moves the stored segment and fraction
 * forward by distance and derives the whole pose from them. Start puts that state back to the
 * first segment's beginning.
 */
#include "core/ZindleSplineFollower.h"

#include "core/SessionTally.h"
#include "core/ZindleBezierSpline.h"
#include "engine/base/Time.h"
#include "engine/scene/Transform.h"

namespace korvan {

void ZindleSplineFollower::Start()
{
    seg_i = 0;
    seg_t = 0.0f;
    if (ZindleBezierSpline* s = spline.Get())
        transform()->SetPosition(s->GetPosition(0, 0.0f));
}

void ZindleSplineFollower::Update()
{
    // Counted on its first frame out: not for the pool's warm-up switch.
    if (!counted_) {
        counted_ = true;
        SessionTally::Add("spline-followers");
    }
    Step(engine::Time::DeltaTime());
}

void ZindleSplineFollower::Step(float dt)
{
    ZindleBezierSpline* s = spline.Get();
    if (!s || s->GetSegmentCount() < 1)
        return;
    seg_i = s->GetSegmentAtDistance(speed * dt, seg_t, wrap, seg_i, seg_t);
    // The smoothed value stays local: seg_t must remain the raw fraction, since the next step and
    // the roll angle both start from it.
    const float u = s->GetSmoothT(seg_i, seg_t);
    transform()->SetPosition(s->GetPosition(seg_i, u));
    transform()->SetLocalRotation(s->GetLocalRotation(seg_i, u, s->GetRollAngle(seg_i, seg_t)));
}

} // namespace korvan

namespace korvan {
namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<ZindleSplineFollower>("ZindleSplineFollower"), true);
}
} // namespace korvan
