#pragma once

#include <vector>

#include "engine/base/Bounds.h"
#include "engine/render/DrawList.h"
#include "engine/render/Material.h"
#include "engine/render/RenderView.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

// The base of everything drawn: mesh renderers, skinned meshes, particles,
// trails, lines, decals. It holds the materials (one per sub-mesh; a mesh
// with more sub-meshes than materials draws the rest with the last one)
// and says where it is (world bounds); each frame the renderer asks every
// enabled renderer on an active object whose layer a camera sees and whose
// bounds lie in its view to add its draws.
class RendererComponent : public Component {
public:
    RendererComponent() = default;
    ~RendererComponent() override;

    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f)
    {
        f.Field("materials", &RendererComponent::materials_);
    }

    // The object's layer.
    int layer() const;

    // Shared materials (changing one changes every renderer using it).
    const std::vector<MaterialRef>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<MaterialRef> materials) { materials_ = std::move(materials); }
    MaterialRef sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
    void SetSharedMaterial(MaterialRef material);
    // This renderer's own copy of the first material (cloned on first
    // call, kept after), and of every material.
    MaterialRef material();
    std::vector<MaterialRef> materials();
    // The material for a sub-mesh (the last one past the end; null when none).
    const Material* MaterialFor(int subMesh) const;

    // Where it is drawn, in world space.
    virtual Bounds worldBounds() const = 0;
    // Adds its draws for a camera. Called only when the renderer is enabled
    // on an active object and visible to `view` (layer and bounds checked).
    virtual void CollectDraws(const RenderView& view, DrawList& out) const = 0;
    // Called once a frame before any camera collects (move particles,
    // take bone poses...). Empty by default.
    virtual void PrepareFrame() {}

    // The renderers enabled on active objects (in no set order).
    static const std::vector<RendererComponent*>& Active();

    void OnEnable() override;
    void OnDisable() override;

protected:
    std::vector<MaterialRef> materials_;

private:
    std::vector<bool> ownMaterial_;
    int activeIndex_ = -1;
};

} // namespace engine
