#pragma once

#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/render/Mesh.h"
#include "engine/render/RendererComponent.h"

namespace engine {

// Projects its material onto the meshes in front of it (blob shadows,
// decals): it looks along its object's +z like a camera (perspective with
// `fieldOfView` and `aspectRatio`, or orthographic with half height
// `orthographicSize`) between the near and far planes. Every mesh
// renderer in that volume, whose layer is not in `ignoreLayers`, has the
// triangles facing the projector cut to the volume; they form one mesh,
// lifted slightly off the surfaces, with texture coordinates running 0..1
// across the projector's view (u right, v up). Rebuilt when the projector,
// a receiver or a receiver's mesh moves or changes.
class Projector : public RendererComponent {
public:
    static void RegisterFields(ComponentFields<Projector>& f)
    {
        RendererComponent::RegisterFields(f);
        f.Field("nearClipPlane", &Projector::nearClipPlane);
        f.Field("farClipPlane", &Projector::farClipPlane);
        f.Field("fieldOfView", &Projector::fieldOfView);
        f.Field("aspectRatio", &Projector::aspectRatio);
        f.Field("orthographic", &Projector::orthographic);
        f.Field("orthographicSize", &Projector::orthographicSize);
        f.Field("ignoreLayers", &Projector::ignoreLayers);
    }

    float nearClipPlane = 0.1f;
    float farClipPlane = 100.0f;
    float fieldOfView = 60.0f;
    float aspectRatio = 1.0f;
    bool orthographic = false;
    float orthographicSize = 10.0f;
    int ignoreLayers = 0;
    // How far the decal is lifted off the surfaces (world units).
    float surfaceOffset = 0.01f;

    // World to the projector's clip space.
    glm::mat4 viewProjection() const;
    // The decal as last built (world space).
    const Mesh& decal() const { return decal_; }
    // Builds the decal now from the receivers it can see.
    void Rebuild();

    Bounds worldBounds() const override;
    void CollectDraws(const RenderView& view, DrawList& out) const override;
    void PrepareFrame() override;

private:
    // The world box around the projector's volume.
    Bounds Volume() const;
    // What the decal depends on: the projector and the receivers in its volume.
    std::vector<float> Signature() const;

    Mesh decal_{"Decal"};
    std::vector<float> signature_;
};

} // namespace engine
