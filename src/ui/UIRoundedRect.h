#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>

#include "engine/ui/Graphic.h"
#include "ui/UIShapeMesh.h"

namespace korvan {

// A rectangle with four independently rounded corners, filled or as an
// outline band, built as a mesh (no picture needed).
class UIRoundedRect : public engine::Graphic {
public:
    enum class ShapeFillMode { Simple = 0, Border = 1 };

    static void RegisterFields(engine::ComponentFields<UIRoundedRect>& f);

    // Bottom-left, top-left, top-right, bottom-right.
    const std::array<float, 4>& cornerRadii() const { return cornerRadii_; }
    // Each of the first min(length, 4) values that differs is stored and
    // clamped to 0 .. min(w, h) / 2 of the current rectangle; nothing for
    // an absent array.
    void SetCornerRadii(std::optional<std::span<const float>> radii);
    int cornerResolution() const { return cornerResolution_; }
    void SetCornerResolution(int steps);
    ShapeFillMode shapeFillMode() const { return shapeFillMode_; }
    void SetShapeFillMode(ShapeFillMode mode);
    float borderSize() const { return borderSize_; }
    void SetBorderSize(float size);
    // Drawn over the shape; empty for plain white.
    const std::string& texture() const { return texture_; }
    void SetTexture(std::string texture);

    std::string mainTexture() const override { return texture_; }

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    UIShapeMesh::Rect ShapeRect() const;

    std::array<float, 4> cornerRadii_{0, 0, 0, 0};
    int cornerResolution_ = 8;
    ShapeFillMode shapeFillMode_ = ShapeFillMode::Simple;
    float borderSize_ = 0.5f;
    std::string texture_;
    UIShapeMesh::Mesh scratch_;
};

} // namespace korvan
