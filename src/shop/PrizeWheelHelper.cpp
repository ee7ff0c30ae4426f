/*
 * Collects the active children under "Canvas" and, when their count changes or the caller forces
 * it, places them on a circle with a rod after each one. The rod list grows and shrinks with the
 * count, and its first entry is the template that further rods are copied from. The child lookups
 * happen once, on the first call.
 */
#include "shop/PrizeWheelHelper.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"

namespace korvan {

namespace {
const bool PrizeWheelHelperRegistered =
    (engine::ComponentRegistry::Register<PrizeWheelHelper>("PrizeWheelHelper"), true);

void Turn(engine::Transform* t, float degrees)
{
    t->SetLocalRotation(glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1)));
}
} // namespace

float PrizeWheelHelper::SegmentAngle(int index, int count)
{
    // The minus sign runs the layout clockwise: with 4 segments, index 1 is at -90 degrees. A
    // count of zero gives 0 instead of dividing by it.
    return count > 0 ? -360.0f * static_cast<float>(index) / static_cast<float>(count) : 0.0f;
}

std::vector<engine::GameObject*> PrizeWheelHelper::UpdateSegments(bool force)
{
    if (!setup_) {
        setup_ = true;
        itemRoot_ = transform()->Find("Canvas");
        if (engine::Transform* rod = transform()->Find("Rod"))
            rods.push_back(rod);
    }
    std::vector<engine::GameObject*> segments;
    if (itemRoot_)
        for (size_t i = 0; i < itemRoot_->childCount(); ++i)
            if (engine::GameObject* o = itemRoot_->GetChild(i)->gameObject(); o->activeSelf())
                segments.push_back(o);
    const int n = static_cast<int>(segments.size());
    // Swapping one segment for another leaves the count as it was, so such a change is laid out
    // only when forced.
    if (!force && n == lastItemCount)
        return segments;
    for (int i = 0; i < n; ++i) {
        const float angle = SegmentAngle(i, n);
        if (!rods.empty()) {
            if (static_cast<size_t>(i) >= rods.size())
                rods.push_back(engine::Instantiate(rods.front()->gameObject(), transform())->transform());
            // With 4 segments, rod 0 is turned to 0 - 45 - 90 = -135 degrees: 45 is half a
            // segment, and 90 allows for the rod's own direction.
            engine::Transform* rod = rods[static_cast<size_t>(i)];
            // A rod points out from the centre, half a segment past segment i.
            Turn(rod, angle - 180.0f / static_cast<float>(n) - 90.0f);
            rod->gameObject()->SetActive(true);
        }
        engine::Transform* segment = segments[static_cast<size_t>(i)]->transform();
        const float r = glm::radians(angle);
        if (auto* rect = segment->gameObject()->GetComponent<engine::RectTransform>())
            rect->SetAnchoredPosition({radius * std::cos(r), radius * std::sin(r)});
        // Its label reads outwards.
        Turn(segment, angle - 90.0f);
    }
    // Rods past the first n go (the template stays, hidden, when there are none).
    while (rods.size() > static_cast<size_t>(std::max(n, 1))) {
        engine::Object::Destroy(rods.back()->gameObject());
        rods.pop_back();
    }
    // Hidden rather than destroyed, since a later call with segments needs it to copy from and
    // shows it again.
    if (n == 0 && !rods.empty())
        rods.front()->gameObject()->SetActive(false);
    lastItemCount = n;
    return segments;
}

} // namespace korvan
