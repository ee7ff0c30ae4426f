/*
 * Derives the frustum planes from a view's matrices and answers culling and sorting questions with
 * them. UpdateDerived must run after view or projection changes, because Intersects and IsVisible
 * read the stored planes.
 */
#include "engine/render/RenderView.h"

#include <glm/geometric.hpp>

namespace engine {

void RenderView::UpdateDerived()
{
    viewProjection = projection * view;
    const glm::mat4& m = viewProjection;
    // glm indexes columns first, so each row is gathered across them. A point is inside the left
    // plane when x >= -w, that is (row3 + row0) · p >= 0; the others follow alike.
    const glm::vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes[0] = row3 + row0;
    planes[1] = row3 - row0;
    planes[2] = row3 + row1;
    planes[3] = row3 - row1;
    planes[4] = row3 + row2;
    planes[5] = row3 - row2;
    for (auto& p : planes) {
        const float len = glm::length(glm::vec3(p));
        if (len > 0.0f)
            p /= len;
    }
}

bool RenderView::Intersects(const Bounds& b) const
{
    for (const auto& p : planes) {
        const glm::vec3 n(p);
        // The box's reach along the plane normal.
        const float r = b.extents.x * std::abs(n.x) + b.extents.y * std::abs(n.y) + b.extents.z * std::abs(n.z);
        // A box centre 3 outside a plane with reach 2 gives -1 and is rejected. A box outside the
        // frustum near a corner may still pass.
        if (glm::dot(n, b.center) + p.w + r < 0.0f)
            return false;
    }
    return true;
}

bool RenderView::IsVisible(int layer, const Bounds& b) const
{
    // The range test comes first, as it guards both the shift and the array index.
    if (layer < 0 || layer >= 32 || (static_cast<unsigned>(cullingMask) & (1u << layer)) == 0)
        return false;
    const float limit = layerCullDistances[static_cast<size_t>(layer)];
    if (limit > 0.0f) {
        // Measured to the nearest point of the box, so a long object is kept
        // while any of it is within reach.
        const glm::vec3 closest = b.ClosestPoint(position);
        const glm::vec3 d = closest - position;
        if (glm::dot(d, d) > limit * limit)
            return false;
    }
    return Intersects(b);
}

float RenderView::SortDistance(const glm::vec3& p) const
{
    // Orthographic uses depth along forward, negative behind the eye; perspective uses the
    // straight-line distance.
    if (orthographic)
        return glm::dot(p - position, forward);
    return glm::length(p - position);
}

} // namespace engine
