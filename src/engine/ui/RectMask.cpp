/*
 * Computes the upright screen rectangle that encloses the padded and transformed rectangle of the
 * object, or an empty one without a RectTransform.
 */
#include "engine/ui/RectMask.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
const bool registeredByName = (ComponentRegistry::Register<RectMask>("RectMask"), true);
}

Rect RectMask::ClipRectOnScreen() const
{
    RectTransform* rt = GetComponent<RectTransform>();
    if (!rt)
        return {};
    Rect r = rt->rect();
    // A width of 100 with padding 10 left and 20 right leaves 70; excess padding is held at zero
    // size below.
    r = Rect::MinMax(r.min() + glm::vec2(padding_.x, padding_.y), r.max() - glm::vec2(padding_.z, padding_.w));
    r.width = std::max(0.0f, r.width);
    r.height = std::max(0.0f, r.height);
    // Rotation can make any corner the outermost, so all four are measured.
    const glm::vec3 a = transform()->TransformPoint({r.x, r.y, 0}), b = transform()->TransformPoint({r.xMax(), r.yMax(), 0});
    const glm::vec3 c = transform()->TransformPoint({r.x, r.yMax(), 0}), d = transform()->TransformPoint({r.xMax(), r.y, 0});
    const glm::vec2 lo = glm::min(glm::min(glm::vec2(a), glm::vec2(b)), glm::min(glm::vec2(c), glm::vec2(d)));
    const glm::vec2 hi = glm::max(glm::max(glm::vec2(a), glm::vec2(b)), glm::max(glm::vec2(c), glm::vec2(d)));
    return Rect::MinMax(lo, hi);
}

} // namespace engine
