#pragma once

#include <vector>

#include "engine/render/LineStrip.h"
#include "engine/render/RendererComponent.h"

namespace engine {

// A ribbon through a list of points (world space, or the object's space
// without `useWorldSpace`), its width and colour going from the start
// values at the first point to the end values at the last (by length);
// `loop` joins the last point back to the first. Drawn with the first material.
class LineRenderer : public RendererComponent {
public:
    static void RegisterFields(ComponentFields<LineRenderer>& f)
    {
        RendererComponent::RegisterFields(f);
        f.Field("positions", &LineRenderer::positions_);
        f.Field("useWorldSpace", &LineRenderer::useWorldSpace);
        f.Field("loop", &LineRenderer::loop);
        f.Field("startWidth", &LineRenderer::startWidth);
        f.Field("endWidth", &LineRenderer::endWidth);
        f.Field("startColor", &LineRenderer::startColor);
        f.Field("endColor", &LineRenderer::endColor);
        f.Field("alignment", &LineRenderer::alignment);
        f.Field("textureMode", &LineRenderer::textureMode);
    }

    bool useWorldSpace = true;
    bool loop = false;
    float startWidth = 1.0f;
    float endWidth = 1.0f;
    Color startColor = Color::White();
    Color endColor = Color::White();
    LineAlignment alignment = LineAlignment::View;
    LineTextureMode textureMode = LineTextureMode::Stretch;

    int positionCount() const { return static_cast<int>(positions_.size()); }
    // Grows with copies of the last point (or the origin), or drops the end.
    void SetPositionCount(int count);
    const std::vector<glm::vec3>& positions() const { return positions_; }
    void SetPositions(std::vector<glm::vec3> positions) { positions_ = std::move(positions); }
    // Ignored past the end.
    void SetPosition(int index, const glm::vec3& position);
    glm::vec3 GetPosition(int index) const;

    // The ribbon points in world space.
    std::vector<LineStrip::Point> RibbonPoints() const;

    Bounds worldBounds() const override;
    void CollectDraws(const RenderView& view, DrawList& out) const override;

private:
    std::vector<glm::vec3> positions_;
    mutable LineStrip::CameraMeshes meshes_;
};

} // namespace engine
