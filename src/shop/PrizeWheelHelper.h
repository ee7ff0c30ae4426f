#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {
class GameObject;
class Transform;
} // namespace engine

namespace korvan {

// Lays out a prize wheel's segments: the active children of the disc's
// "Canvas", in order, spread evenly round the disc with a separator rod
// between neighbours (copies of the disc's "Rod"). Segment i sits at
// -i x (360 / n) degrees from the disc's x axis, so it is under an arm at
// the wheel's arm angle when the wheel has turned arm + i x (360 / n).
class PrizeWheelHelper : public engine::Component {
public:
    // Distance of a segment's centre from the disc's centre.
    float radius = 102.0f;

    std::vector<engine::Transform*> rods;
    int lastItemCount = -1;

    // The active segments, laid out again when their number changed (or
    // always when forced).
    std::vector<engine::GameObject*> UpdateSegments(bool force);
    // Segment i's angle about the view axis (degrees) with n segments.
    static float SegmentAngle(int index, int count);

    static void RegisterFields(engine::ComponentFields<PrizeWheelHelper>& f)
    {
        f.Field("radius", &PrizeWheelHelper::radius);
    }

private:
    engine::Transform* itemRoot_ = nullptr;
    bool setup_ = false;
};

} // namespace korvan
