/*
 * Holds the settings of a circle graphic behind setters that skip unchanged values and request a
 * rebuild otherwise. Code inside the class that writes a member directly has to mark the graphic
 * dirty itself, or the old mesh or material stays in use.
 */
#pragma once

#include <string>

#include "engine/ui/Graphic.h"
#include "ui/UIShapeMesh.h"

namespace korvan {

// A disc, ring or pie sector of radius min(w, h) / 2 around the pivot,
// built as a mesh.
class UICircle : public engine::Graphic {
public:
    // Border switches on the shape's border flag in OnPopulateMesh; Simple leaves it off.
    enum class ShapeFillMode { Simple = 0, Border = 1 };
    // Segment switches on the shape's segmentTexture flag in the same way.
    enum class TextureFillMode { Fill = 0, Segment = 1 };

    static void RegisterFields(engine::ComponentFields<UICircle>& f);

    int resolution() const { return resolution_; }
    void SetResolution(int steps);
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);
    ShapeFillMode shapeFillMode() const { return shapeFillMode_; }
    void SetShapeFillMode(ShapeFillMode mode);
    float borderSize() const { return borderSize_; }
    void SetBorderSize(float size);
    TextureFillMode textureFillMode() const { return textureFillMode_; }
    void SetTextureFillMode(TextureFillMode mode);
    const std::string& texture() const { return texture_; }
    void SetTexture(std::string texture);

    std::string mainTexture() const override { return texture_; }

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    int resolution_ = 32;
    float fillAmount_ = 1.0f;
    ShapeFillMode shapeFillMode_ = ShapeFillMode::Simple;
    float borderSize_ = 0.5f;
    TextureFillMode textureFillMode_ = TextureFillMode::Fill;
    std::string texture_;
    // Working storage refilled through BuildCircle and copied out from there; no other method
    // reads it.
    UIShapeMesh::Mesh scratch_;
};

} // namespace korvan
