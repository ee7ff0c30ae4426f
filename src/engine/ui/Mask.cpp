/*
 * Turns an object's rectangle into the upright screen rectangle used for clipping, taking
 * transformed x and y directly as pixels and dropping z.
 */
#include "engine/ui/Mask.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
const bool registeredByName = (ComponentRegistry::Register<Mask>("Mask"), true);

Rect BoundsOfCorners(const Transform& t, const Rect& r)
{
    const glm::vec3 c[4] = {t.TransformPoint({r.x, r.y, 0}), t.TransformPoint({r.x, r.yMax(), 0}),
                            t.TransformPoint({r.xMax(), r.yMax(), 0}), t.TransformPoint({r.xMax(), r.y, 0})};
    // Taking the extremes of all four corners keeps rotated rectangles covered: a 2 by 2 square
    // turned 45 degrees gives bounds about 2.83 wide.
    glm::vec2 lo(c[0]), hi(c[0]);
    for (const auto& p : c) {
        lo = glm::min(lo, glm::vec2(p));
        hi = glm::max(hi, glm::vec2(p));
    }
    return Rect::MinMax(lo, hi);
}
} // namespace

Rect ScreenBoundsOf(const Component& onObject)
{
    RectTransform* rt = onObject.GetComponent<RectTransform>();
    if (!rt)
        return {};
    return BoundsOfCorners(*onObject.transform(), rt->rect());
}

Rect Mask::ClipRectOnScreen() const { return ScreenBoundsOf(*this); }

} // namespace engine
