/*
 * Transforms the eight corners of a collider's box to world space and encloses them, so a rotated
 * box gets an axis-aligned box large enough to hold it.
 */
#include "course/BoxBounds.h"

#include <limits>

#include <glm/common.hpp>

#include "engine/physics/BoxCollider.h"
#include "engine/scene/Transform.h"

namespace korvan {

engine::Bounds WorldBoxBounds(const engine::BoxCollider& box)
{
    const glm::mat4& m = box.transform()->localToWorldMatrix();
    const glm::vec3 half = box.size() * 0.5f;
    // Starts inside out, so the first corner sets both limits.
    glm::vec3 lo(std::numeric_limits<float>::max());
    glm::vec3 hi(std::numeric_limits<float>::lowest());
    for (int i = 0; i < 8; ++i) {
        // Three bits choose the signs: i = 5 gives +x, -y, +z.
        const glm::vec3 corner = box.center() + glm::vec3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                                          (i & 4) ? half.z : -half.z);
        const glm::vec3 w = glm::vec3(m * glm::vec4(corner, 1.0f));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    engine::Bounds b;
    b.center = (lo + hi) * 0.5f;
    b.extents = (hi - lo) * 0.5f;
    return b;
}

} // namespace korvan
