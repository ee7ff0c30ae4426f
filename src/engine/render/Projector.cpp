/*
 * Cuts the triangles of nearby mesh renderers to a projector's view volume and keeps the pieces as
 * one world-space mesh. PrepareFrame compares a fresh Signature with the stored one and calls
 * Rebuild when they differ; worldBounds and CollectDraws then read the mesh that was built last.
 * An input that affects Rebuild must therefore also be in Signature, or a change to it goes
 * unnoticed.
 */
#include "engine/render/Projector.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {

// Both positions travel together so that a cut gives the new corner in clip space, for the UVs,
// and in the world, for the mesh.
struct ClipVertex {
    glm::vec4 clip;
    glm::vec3 world;
};

// Cuts a convex polygon by clip-space plane dot(plane, clip) >= 0.
std::vector<ClipVertex> ClipBy(const std::vector<ClipVertex>& in, const glm::vec4& plane)
{
    // Walks the edges a to b, the last one closing back to the first corner. Corners on the plane
    // count as inside, and an empty polygon skips the loop and stays empty.
    std::vector<ClipVertex> out;
    for (size_t i = 0; i < in.size(); ++i) {
        const ClipVertex& a = in[i];
        const ClipVertex& b = in[(i + 1) % in.size()];
        const float da = glm::dot(plane, a.clip);
        const float db = glm::dot(plane, b.clip);
        if (da >= 0.0f)
            out.push_back(a);
        if ((da >= 0.0f) != (db >= 0.0f)) {
            // The signs differ here, so da - db is never zero. With da = 1 and db = -3, t is 0.25,
            // a quarter of the way from a to b.
            const float t = da / (da - db);
            out.push_back({glm::mix(a.clip, b.clip, t), glm::mix(a.world, b.world, t)});
        }
    }
    return out;
}

// The projector's volume in clip space: -w <= x, y, z <= w.
const glm::vec4 kPlanes[6] = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0, 0, 1, 1}, {0, 0, -1, 1}};

} // namespace

// Settings are forced into a usable range so the matrix can be inverted in Volume: near 5 with far
// 2 becomes 5 and 5.001. Depth runs from -1 to 1, which kPlanes and the corners in Volume rely on.
glm::mat4 Projector::viewProjection() const
{
    const Transform* t = transform();
    // Looking along +z with +y up, x to the right (left-handed, as cameras).
    const glm::vec3 eye = t->position();
    const glm::mat4 view = glm::lookAtLH(eye, eye + t->forward(), t->up());
    const float n = std::max(nearClipPlane, 1e-4f);
    const float f = std::max(farClipPlane, n + 1e-3f);
    glm::mat4 projection;
    if (orthographic) {
        const float h = std::max(orthographicSize, 1e-4f);
        const float w = h * std::max(aspectRatio, 1e-4f);
        projection = glm::orthoLH_NO(-w, w, -h, h, n, f);
    } else {
        projection = glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 1e-2f, 179.0f)), std::max(aspectRatio, 1e-4f), n, f);
    }
    return projection * view;
}

Bounds Projector::Volume() const
{
    const glm::mat4 inverse = glm::inverse(viewProjection());
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i pick the signs of a clip cube corner: i = 5 gives (1, -1, 1).
        // The division by w below is needed for the perspective case.
        const glm::vec4 c = inverse * glm::vec4(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1, 1);
        const glm::vec3 p = glm::vec3(c) / c.w;
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return Bounds::FromMinMax(lo, hi);
}

// Flattens the inputs of Rebuild into numbers that can be compared exactly. Receivers outside the
// volume are left out, so their movement causes no rebuild, while entering or leaving changes the
// length. The order follows Active(), so a reshuffle of that list can also cause a rebuild.
std::vector<float> Projector::Signature() const
{
    const Bounds volume = Volume();
    std::vector<float> s;
    const glm::mat4& m = transform()->localToWorldMatrix();
    s.insert(s.end(), &m[0][0], &m[0][0] + 16);
    s.insert(s.end(), {nearClipPlane, farClipPlane, fieldOfView, aspectRatio, orthographic ? 1.0f : 0.0f, orthographicSize,
                       static_cast<float>(ignoreLayers), surfaceOffset});
    for (RendererComponent* r : RendererComponent::Active()) {
        const auto* receiver = dynamic_cast<const MeshRenderer*>(r);
        if (!receiver || receiver->gameObject() == gameObject() || !receiver->worldBounds().Intersects(volume))
            continue;
        const Mesh* mesh = receiver->mesh();
        const glm::mat4& rm = receiver->transform()->localToWorldMatrix();
        // The low 24 bits of the address tell receivers apart; a float holds that many bits
        // exactly.
        s.push_back(static_cast<float>(reinterpret_cast<uintptr_t>(receiver) & 0xffffff));
        s.push_back(mesh ? static_cast<float>(mesh->version()) : -1.0f);
        s.push_back(static_cast<float>(receiver->layer()));
        s.insert(s.end(), &rm[0][0], &rm[0][0] + 16);
    }
    return s;
}

void Projector::Rebuild()
{
    const glm::mat4 vp = viewProjection();
    // The volume's world box, for a quick test of the receivers.
    const Bounds volume = Volume();
    const glm::vec3 eye = transform()->position();
    const glm::vec3 forward = transform()->forward();

    std::vector<glm::vec3> vertices;
    std::vector<glm::vec2> uvs;
    std::vector<uint32_t> indices;
    for (RendererComponent* r : RendererComponent::Active()) {
        const auto* receiver = dynamic_cast<const MeshRenderer*>(r);
        if (!receiver || receiver->gameObject() == gameObject() || !receiver->enabled())
            continue;
        // Bit n stands for layer n: ignoreLayers = 4 skips layer 2. The mask with 31 keeps the
        // shift within the width of an int.
        if ((ignoreLayers >> (receiver->layer() & 31)) & 1)
            continue;
        const Mesh* mesh = receiver->mesh();
        if (!mesh || !receiver->worldBounds().Intersects(volume))
            continue;
        const glm::mat4& model = receiver->transform()->localToWorldMatrix();
        // Transformed once per mesh, as triangles share vertices.
        std::vector<glm::vec3> world(mesh->vertices().size());
        for (size_t i = 0; i < world.size(); ++i)
            world[i] = glm::vec3(model * glm::vec4(mesh->vertices()[i], 1.0f));
        for (int s = 0; s < mesh->subMeshCount(); ++s) {
            if (mesh->GetTopology(s) != MeshTopology::Triangles)
                continue;
            const std::vector<uint32_t>& tri = mesh->GetIndices(s);
            for (size_t i = 0; i + 2 < tri.size(); i += 3) {
                const glm::vec3 a = world[tri[i]], b = world[tri[i + 1]], c = world[tri[i + 2]];
                const Bounds tb = Bounds::FromMinMax(glm::min(a, glm::min(b, c)), glm::max(a, glm::max(b, c)));
                if (!tb.Intersects(volume))
                    continue;
                // The face's front normal (clockwise fronts); only faces turned to the projector.
                glm::vec3 n = glm::cross(b - a, c - a);
                const float len = glm::length(n);
                if (len < 1e-12f)
                    continue;
                n /= len;
                // Orthographic rays are parallel, so one direction serves all faces. In
                // perspective any point of the face would do in place of a, since the dot product
                // with n is the same across its plane.
                const glm::vec3 towards = orthographic ? -forward : eye - a;
                if (glm::dot(n, towards) <= 0.0f)
                    continue;
                std::vector<ClipVertex> poly = {{vp * glm::vec4(a, 1), a}, {vp * glm::vec4(b, 1), b}, {vp * glm::vec4(c, 1), c}};
                for (const glm::vec4& plane : kPlanes) {
                    poly = ClipBy(poly, plane);
                    if (poly.size() < 3)
                        break;
                }
                if (poly.size() < 3)
                    continue;
                const uint32_t base = static_cast<uint32_t>(vertices.size());
                for (const ClipVertex& v : poly) {
                    // The cuts leave w positive, so the division is valid. A coordinate of -1 maps
                    // to 0, 0 to 0.5 and 1 to 1; the clamp removes rounding overshoot.
                    const glm::vec2 ndc = glm::vec2(v.clip) / v.clip.w;
                    vertices.push_back(v.world + n * surfaceOffset);
                    uvs.push_back(glm::clamp(ndc * 0.5f + 0.5f, 0.0f, 1.0f));
                }
                // A fan from the first corner keeps the triangle's winding: five corners give
                // (0,1,2), (0,2,3) and (0,3,4).
                for (uint32_t k = 1; k + 1 < poly.size(); ++k)
                    indices.insert(indices.end(), {base, base + k, base + k + 1});
            }
        }
    }
    // Done even when nothing was hit, so an old decal does not linger.
    decal_.Clear();
    decal_.SetVertices(std::move(vertices));
    decal_.SetUVs(std::move(uvs));
    decal_.SetTriangles(std::move(indices));
    decal_.RecalculateBounds();
}

void Projector::PrepareFrame()
{
    // signature_ starts empty and a signature has at least 24 numbers, so the first call builds
    // the decal.
    std::vector<float> s = Signature();
    if (s != signature_) {
        signature_ = std::move(s);
        Rebuild();
    }
}

Bounds Projector::worldBounds() const
{
    // With no decal, a zero-size box at the projector stands in for the mesh's bounds.
    if (decal_.vertexCount() == 0)
        return Bounds(transform()->position(), glm::vec3(0.0f));
    return decal_.bounds();
}

void Projector::CollectDraws(const RenderView& view, DrawList& out) const
{
    const Material* material = MaterialFor(0);
    if (!material || decal_.vertexCount() == 0)
        return;
    DrawRecord r;
    // The record points at the member mesh, so this projector must outlive the use of the draw
    // list.
    r.mesh = &decal_;
    r.material = material;
    r.layer = layer();
    r.sortDistance = view.SortDistance(decal_.bounds().center);
    r.instanceable = false;
    out.Add(r);
}

// Runs during static initialisation; the comma expression makes the constant true whatever
// Register returns.
const bool registeredByName = (ComponentRegistry::Register<Projector>("Projector"), true);

} // namespace engine
