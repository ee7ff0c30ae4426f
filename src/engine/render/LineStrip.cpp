/*
 * Builds ribbon geometry and keeps the meshes it goes into. Append turns points into vertex pairs
 * and triangles at the end of a set of lists, ToMesh moves finished lists into a mesh, and
 * CameraMeshes supplies one mesh per camera. Append keeps the vertex, uv and colour lists equally
 * long and offsets its indices, so it can be called repeatedly on the same lists before ToMesh.
 */
#include "engine/render/LineStrip.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace engine {

void LineStrip::Append(std::span<const Point> input, LineAlignment alignment, const glm::vec3& facing,
                       LineTextureMode textureMode, Lists& out)
{
    // Points on top of each other give no direction: keep the first.
    std::vector<Point> points;
    points.reserve(input.size());
    // The distance is measured from the last point kept, so a run of tiny steps still yields a
    // point once it adds up.
    for (const Point& p : input)
        if (points.empty() || glm::length(p.position - points.back().position) > 1e-6f)
            points.push_back(p);
    if (points.size() < 2)
        return;

    std::vector<float> along(points.size(), 0.0f);
    for (size_t i = 1; i < points.size(); ++i)
        along[i] = along[i - 1] + glm::length(points[i].position - points[i - 1].position);
    const float total = along.back();

    // Indices start after the vertices of ribbons already in the lists.
    const uint32_t base = static_cast<uint32_t>(out.vertices.size());
    std::vector<glm::vec3> towardsViewer(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        // Inner points take the direction from the previous to the next neighbour, so both
        // segments share one edge at a bend. The end points use their single segment.
        const glm::vec3 prev = points[i > 0 ? i - 1 : i].position;
        const glm::vec3 next = points[i + 1 < points.size() ? i + 1 : i].position;
        const glm::vec3 tangent = glm::normalize(next - prev);
        glm::vec3 f = alignment == LineAlignment::View ? facing - points[i].position : facing;
        // The eye sits on the point itself and gives no direction, so up is used.
        if (glm::length(f) < 1e-6f)
            f = glm::vec3(0, 1, 0);
        f = glm::normalize(f);
        glm::vec3 side = glm::cross(f, tangent);
        // The ribbon is seen exactly end-on and the cross product vanishes. Any axis not parallel
        // to the tangent gives a usable side; y serves unless the tangent is nearly vertical.
        if (glm::length(side) < 1e-6f)
            side = glm::cross(glm::abs(tangent.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0), tangent);
        side = glm::normalize(side) * (points[i].width * 0.5f);
        towardsViewer[i] = f;
        // Points at lengths 0, 1 and 4 get u = 0, 1 and 4 when tiled, and 0, 0.25 and 1 when
        // stretched.
        const float u = textureMode == LineTextureMode::Tile ? along[i] : (total > 0.0f ? along[i] / total : 0.0f);
        const Color32 c = points[i].color.ToColor32();
        out.vertices.push_back(points[i].position - side);
        out.vertices.push_back(points[i].position + side);
        out.uv.emplace_back(u, 0.0f);
        out.uv.emplace_back(u, 1.0f);
        out.colors.push_back(c);
        out.colors.push_back(c);
    }
    for (uint32_t i = 0; i + 1 < points.size(); ++i) {
        // Each point owns two vertices: with base 0, segment 1 joins vertices 2 and 3 to 4 and 5.
        const uint32_t l0 = base + 2 * i, r0 = l0 + 1, l1 = l0 + 2, r1 = l0 + 3;
        const glm::vec3& a = out.vertices[l0];
        // The side can flip along the line, so the winding is chosen per segment by testing its
        // normal against the viewer's direction.
        const glm::vec3 n = glm::cross(out.vertices[l1] - a, out.vertices[r1] - a);
        // Front (clockwise as seen) towards the viewer.
        if (glm::dot(n, towardsViewer[i]) >= 0.0f)
            out.indices.insert(out.indices.end(), {l0, l1, r1, l0, r1, r0});
        else
            out.indices.insert(out.indices.end(), {l0, r1, l1, l0, r0, r1});
    }
}

void LineStrip::ToMesh(Lists&& lists, Mesh& mesh)
{
    mesh.Clear();
    mesh.SetVertices(std::move(lists.vertices));
    mesh.SetUVs(std::move(lists.uv));
    mesh.SetColors32(std::move(lists.colors));
    mesh.SetTriangles(std::move(lists.indices));
    mesh.RecalculateBounds();
}

Mesh& LineStrip::CameraMeshes::For(const Camera* camera, uint64_t frame)
{
    // A slot last used in frame 10 survives frame 12 and goes in frame 13. Adding on the left
    // avoids an unsigned subtraction that could wrap.
    std::erase_if(slots_, [frame](const std::unique_ptr<Slot>& s) { return s->frame + 2 < frame; });
    for (const std::unique_ptr<Slot>& s : slots_) {
        if (s->camera == camera) {
            s->frame = frame;
            return s->mesh;
        }
    }
    // Each slot is allocated on its own, so growing the list doesn't move meshes that draw records
    // point at.
    slots_.push_back(std::make_unique<Slot>(Slot{camera, frame, Mesh("Line")}));
    return slots_.back()->mesh;
}

} // namespace engine
