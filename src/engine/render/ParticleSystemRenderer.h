#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/render/RendererComponent.h"

namespace engine {

class Camera;
class ParticleSystem;

enum class ParticleSystemRenderMode { Billboard = 0, Stretch = 1, HorizontalBillboard = 2, VerticalBillboard = 3 };

// Draws the particles of the ParticleSystem on the same object as quads
// with its first material (texture coordinates 0..1 over each quad, the
// particle's colour in the vertex colours):
// - Billboard: facing the camera, turned by the particle's rotation;
// - Stretch: along the particle's velocity on screen, `lengthScale` × its
//   size long plus `velocityScale` × its speed;
// - HorizontalBillboard: flat, facing up; VerticalBillboard: upright,
//   turned to the camera about the vertical.
// The quads are built for each camera that draws them.
class ParticleSystemRenderer : public RendererComponent {
public:
    static void RegisterFields(ComponentFields<ParticleSystemRenderer>& f)
    {
        RendererComponent::RegisterFields(f);
        f.Field("renderMode", &ParticleSystemRenderer::renderMode);
        f.Field("lengthScale", &ParticleSystemRenderer::lengthScale);
        f.Field("velocityScale", &ParticleSystemRenderer::velocityScale);
    }

    ParticleSystemRenderMode renderMode = ParticleSystemRenderMode::Billboard;
    float lengthScale = 2.0f;
    float velocityScale = 0.0f;

    Bounds worldBounds() const override;
    void CollectDraws(const RenderView& view, DrawList& out) const override;

    // The quads of a system as seen from a view: four vertices per particle
    // in world space (bottom left, top left, top right, bottom right as the
    // camera sees them: clockwise, the front), two triangles each.
    static void BuildQuads(const ParticleSystem& system, ParticleSystemRenderMode mode, float lengthScale,
                           float velocityScale, const RenderView& view, Mesh& out);

private:
    struct CameraMesh {
        const Camera* camera = nullptr;
        uint64_t frame = 0;
        Mesh mesh;
    };
    // Held by pointer: a record of one camera must survive another camera's collect.
    mutable std::vector<std::unique_ptr<CameraMesh>> meshes_;
};

} // namespace engine
