/*
 * Turns the live particles of the ParticleSystem on the same object into textured quads and
 * submits them as one draw per view. CollectDraws picks the mesh kept for the view's camera, has
 * BuildQuads refill it from the current particles, and adds a record pointing at it. Most render
 * modes orient quads by the view's axes, so cameras can't share a mesh. The vertices are written
 * in world space whichever simulation space the system uses.
 */
#include "engine/render/ParticleSystemRenderer.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/base/Time.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Transform.h"

namespace engine {

// Starts from the system's own box and widens it only in Stretch mode; without a system it is a
// zero-size box at the object's position.
Bounds ParticleSystemRenderer::worldBounds() const
{
    const auto* system = GetComponent<ParticleSystem>();
    if (!system)
        return Bounds(transform()->position(), glm::vec3(0.0f));
    Bounds b = system->bounds();
    if (renderMode == ParticleSystemRenderMode::Stretch) {
        // Stretched quads reach further than their size.
        float reach = 0.0f;
        // The longest stretch of any particle sets a single margin for all axes, so the direction
        // of travel plays no part.
        for (const ParticleSystem::Particle& p : system->particles())
            reach = std::max(reach, std::abs(system->CurrentSize(p)) * lengthScale + glm::length(p.velocity) * velocityScale);
        b.extents += glm::vec3(reach * 0.5f);
    }
    return b;
}

void ParticleSystemRenderer::BuildQuads(const ParticleSystem& system, ParticleSystemRenderMode mode, float lengthScale,
                                        float velocityScale, const RenderView& view, Mesh& out)
{
    const std::vector<ParticleSystem::Particle>& particles = system.particles();
    const glm::mat4 toWorld = system.simulationToWorld();
    // Dropping the translation leaves velocities turned but not shifted.
    const glm::mat3 toWorldDir(toWorld);
    std::vector<glm::vec3> positions;
    std::vector<glm::vec2> uvs;
    std::vector<Color32> colors;
    std::vector<uint32_t> indices;
    positions.reserve(particles.size() * 4);
    uvs.reserve(particles.size() * 4);
    colors.reserve(particles.size() * 4);
    indices.reserve(particles.size() * 6);
    for (const ParticleSystem::Particle& p : particles) {
        const glm::vec3 centre = glm::vec3(toWorld * glm::vec4(p.position, 1.0f));
        const float half = system.CurrentSize(p) * 0.5f;
        glm::vec3 right = view.right;
        glm::vec3 up = view.up;
        switch (mode) {
        case ParticleSystemRenderMode::Billboard:
            // Only this mode uses the particle's rotation. At 90 degrees right becomes view.up and
            // up becomes -view.right, a quarter turn in the view plane.
            if (p.rotation != 0.0f) {
                const float a = glm::radians(p.rotation);
                const glm::vec3 r = view.right * std::cos(a) + view.up * std::sin(a);
                up = view.up * std::cos(a) - view.right * std::sin(a);
                right = r;
            }
            right *= half;
            up *= half;
            break;
        case ParticleSystemRenderMode::Stretch: {
            const glm::vec3 v = toWorldDir * p.velocity;
            const float speed = glm::length(v);
            // Along the velocity, across it facing the camera.
            glm::vec3 along = speed > 1e-6f ? v / speed : view.up;
            // A particle moving straight along the view direction gives a zero cross product,
            // which normalize could not handle, hence the fallback to view.right.
            glm::vec3 across = glm::cross(view.forward, along);
            if (glm::length(across) < 1e-6f)
                across = view.right;
            across = glm::normalize(across);
            // With size 1, lengthScale 2, speed 4 and velocityScale 0.1 the length is 2.4, so up
            // is 1.2 long; moving the centre back by up puts the leading edge on the particle and
            // the tail 2.4 behind it.
            const float length = std::abs(system.CurrentSize(p)) * lengthScale + speed * velocityScale;
            right = across * half;
            // The quad reaches back from the particle along its path.
            up = along * (length * 0.5f);
            break;
        }
        case ParticleSystemRenderMode::HorizontalBillboard:
            // Lies flat in the world's XZ plane, whatever the view.
            right = glm::vec3(half, 0.0f, 0.0f);
            up = glm::vec3(0.0f, 0.0f, half);
            break;
        case ParticleSystemRenderMode::VerticalBillboard: {
            // Stays upright and turns only about the world's Y axis; the X axis stands in when
            // view.right is vertical.
            glm::vec3 flat(view.right.x, 0.0f, view.right.z);
            flat = glm::length(flat) > 1e-6f ? glm::normalize(flat) : glm::vec3(1, 0, 0);
            right = flat * half;
            up = glm::vec3(0.0f, half, 0.0f);
            break;
        }
        }
        glm::vec3 c = centre;
        if (mode == ParticleSystemRenderMode::Stretch)
            c -= up;
        // Each particle adds four corners, so the second one has base 4 and the triangles 4, 5, 6
        // and 4, 6, 7.
        const uint32_t base = static_cast<uint32_t>(positions.size());
        positions.push_back(c - right - up);
        positions.push_back(c - right + up);
        positions.push_back(c + right + up);
        positions.push_back(c + right - up);
        uvs.insert(uvs.end(), {glm::vec2(0, 0), glm::vec2(0, 1), glm::vec2(1, 1), glm::vec2(1, 0)});
        const Color32 colour = system.CurrentColor(p).ToColor32();
        colors.insert(colors.end(), 4, colour);
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    out.Clear();
    out.SetVertices(std::move(positions));
    out.SetUVs(std::move(uvs));
    out.SetColors32(std::move(colors));
    out.SetTriangles(std::move(indices));
    out.RecalculateBounds();
}

void ParticleSystemRenderer::CollectDraws(const RenderView& view, DrawList& out) const
{
    const auto* system = GetComponent<ParticleSystem>();
    const Material* material = MaterialFor(0);
    if (!system || !material || system->particleCount() == 0)
        return;
    // A mesh last filled in frame 10 survives through frame 12 and is dropped by a call in frame
    // 13.
    const uint64_t frame = Time::FrameCount();
    // Forget the quads of cameras that stopped drawing this system.
    std::erase_if(meshes_, [frame](const std::unique_ptr<CameraMesh>& m) { return m->frame + 2 < frame; });
    CameraMesh* slot = nullptr;
    for (const std::unique_ptr<CameraMesh>& m : meshes_)
        if (m->camera == view.camera)
            slot = m.get();
    if (!slot) {
        // Held by pointer so that the mesh address given to a draw record stays valid when meshes_
        // grows for another camera.
        meshes_.push_back(std::make_unique<CameraMesh>(CameraMesh{view.camera, frame, Mesh("Particles")}));
        slot = meshes_.back().get();
    }
    slot->frame = frame;
    BuildQuads(*system, renderMode, lengthScale, velocityScale, view, slot->mesh);

    DrawRecord r;
    r.mesh = &slot->mesh;
    r.subMesh = 0;
    r.material = material;
    // Identity, because BuildQuads has already applied simulationToWorld; the object's transform
    // here would move the quads twice.
    r.model = glm::mat4(1.0f);
    r.layer = layer();
    // One distance serves the whole system; its particles are drawn in stored order, not sorted
    // among themselves.
    r.sortDistance = view.SortDistance(system->bounds().center);
    r.instanceable = false;
    out.Add(r);
}

// The comma expression runs Register during static initialisation and keeps just the true.
const bool registeredByName = (ComponentRegistry::Register<ParticleSystemRenderer>("ParticleSystemRenderer"), true);

} // namespace engine
