#pragma once

#include "engine/render/RendererComponent.h"

namespace engine {

class Mesh;
class MeshFilter;

// Draws the mesh of the MeshFilter on the same object, each sub-mesh with
// its material. Objects that share mesh and materials are drawn together
// (instanced), so many props of a few kinds cost a few draw calls.
class MeshRenderer : public RendererComponent {
public:
    static void RegisterFields(ComponentFields<MeshRenderer>& f) { RendererComponent::RegisterFields(f); }

    const Mesh* mesh() const;
    Bounds worldBounds() const override;
    void CollectDraws(const RenderView& view, DrawList& out) const override;
};

// A box in one space taken to another (the box around the moved box).
Bounds TransformBounds(const glm::mat4& m, const Bounds& b);

} // namespace engine
