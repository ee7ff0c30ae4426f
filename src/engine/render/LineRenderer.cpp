/*
 * Turns a list of points into a ribbon mesh for each camera that draws it. RibbonPoints brings the
 * points to world space and gives each its width and colour; worldBounds and CollectDraws both
 * start from that result. CollectDraws then lets LineStrip build the triangles and fills the
 * camera's own mesh, anew on each call, so edits to the points or fields need no notice.
 */
#include "engine/render/LineRenderer.h"

#include <glm/geometric.hpp>

#include "engine/base/Time.h"
#include "engine/scene/Transform.h"

namespace engine {

void LineRenderer::SetPositionCount(int count)
{
    count = std::max(0, count);
    // Used only when growing; a negative count was raised to zero above and empties the list.
    const glm::vec3 fill = positions_.empty() ? glm::vec3(0.0f) : positions_.back();
    positions_.resize(static_cast<size_t>(count), fill);
}

void LineRenderer::SetPosition(int index, const glm::vec3& position)
{
    if (index >= 0 && index < positionCount())
        positions_[static_cast<size_t>(index)] = position;
}

glm::vec3 LineRenderer::GetPosition(int index) const
{
    return index >= 0 && index < positionCount() ? positions_[static_cast<size_t>(index)] : glm::vec3(0.0f);
}

std::vector<LineStrip::Point> LineRenderer::RibbonPoints() const
{
    std::vector<glm::vec3> world;
    const glm::mat4& m = transform()->localToWorldMatrix();
    for (const glm::vec3& p : positions_)
        world.push_back(useWorldSpace ? p : glm::vec3(m * glm::vec4(p, 1.0f)));
    // Two points are not closed, as the way back would only retrace the same segment.
    if (loop && world.size() > 2)
        world.push_back(world.front());
    // Distance travelled up to each point, with the closing segment of a loop included.
    std::vector<float> along(world.size(), 0.0f);
    for (size_t i = 1; i < world.size(); ++i)
        along[i] = along[i - 1] + glm::length(world[i] - world[i - 1]);
    const float total = world.empty() ? 0.0f : along.back();
    std::vector<LineStrip::Point> out;
    for (size_t i = 0; i < world.size(); ++i) {
        // Points at distances 0, 1 and 4 get t = 0, 0.25 and 1, so a width going from 1 to 3 is 1,
        // 1.5 and 3 there. If all points coincide, t stays 0 and the start values hold.
        const float t = total > 0.0f ? along[i] / total : 0.0f;
        out.push_back({world[i], startWidth + (endWidth - startWidth) * t, Color::LerpUnclamped(startColor, endColor, t)});
    }
    return out;
}

Bounds LineRenderer::worldBounds() const
{
    const std::vector<LineStrip::Point> points = RibbonPoints();
    if (points.empty())
        return Bounds(transform()->position(), glm::vec3(0.0f));
    // The ribbon may turn any way towards a viewer, so half the greater width is added along every
    // axis. Widths may be negative, hence the absolute values.
    const float reach = std::max(std::abs(startWidth), std::abs(endWidth)) * 0.5f;
    glm::vec3 lo = points[0].position - reach, hi = points[0].position + reach;
    for (const LineStrip::Point& p : points) {
        lo = glm::min(lo, p.position - reach);
        hi = glm::max(hi, p.position + reach);
    }
    return Bounds::FromMinMax(lo, hi);
}

void LineRenderer::CollectDraws(const RenderView& view, DrawList& out) const
{
    const Material* material = MaterialFor(0);
    if (!material || positions_.size() < 2)
        return;
    LineStrip::Lists lists;
    // Append expects an eye position for View alignment and a direction for TransformZ.
    const glm::vec3 facing = alignment == LineAlignment::View ? view.position : transform()->forward();
    LineStrip::Append(RibbonPoints(), alignment, facing, textureMode, lists);
    // Happens when all points coincide.
    if (lists.indices.empty())
        return;
    // A View ribbon has a different shape for each camera, so a single shared mesh would be
    // overwritten by the next camera while an earlier record still points at it.
    Mesh& mesh = meshes_.For(view.camera, Time::FrameCount());
    LineStrip::ToMesh(std::move(lists), mesh);
    DrawRecord r;
    // The model matrix is left alone because the vertices are already in world space.
    r.mesh = &mesh;
    r.material = material;
    r.layer = layer();
    r.sortDistance = view.SortDistance(mesh.bounds().center);
    r.instanceable = false;
    out.Add(r);
}

const bool registeredByName = (ComponentRegistry::Register<LineRenderer>("LineRenderer"), true);

} // namespace engine
