/*
 * Holds the shape's settings and turns them into a mesh on demand. Setters store a value and mark
 * what it affects as dirty: vertices for the shape, material for the texture. OnPopulateMesh later
 * hands the settings to UIShapeMesh and copies the result out.
 */
#include "ui/UIRoundedRect.h"

#include <algorithm>

#include "engine/scene/GameObject.h"

namespace korvan {

void UIRoundedRect::RegisterFields(engine::ComponentFields<UIRoundedRect>& f)
{
    engine::Graphic::RegisterFields(f);
    f.Field("cornerResolution", &UIRoundedRect::cornerResolution_);
    f.Field("shapeFillMode", &UIRoundedRect::shapeFillMode_);
    f.Field("borderSize", &UIRoundedRect::borderSize_);
    f.Field("texture", &UIRoundedRect::texture_);
}

// Without a rect transform the size is zero, so every radius validated against it becomes 0.
UIShapeMesh::Rect UIRoundedRect::ShapeRect() const
{
    engine::RectTransform* rt = rectTransform();
    if (!rt)
        return {};
    return UIShapeMesh::Rect{rt->rect().size(), rt->pivot()};
}

void UIRoundedRect::SetCornerRadii(std::optional<std::span<const float>> radii)
{
    if (!radii)
        return;
    const UIShapeMesh::Rect rect = ShapeRect();
    // Two values change the bottom-left and top-left corners and leave the right ones; values past
    // the fourth are ignored.
    const size_t n = std::min<size_t>(radii->size(), 4);
    for (size_t i = 0; i < n; ++i) {
        // The comparison is with the clamped value: on a 100 × 40 rectangle 80 is stored as 20,
        // and passing 80 again yields 20 again.
        if ((*radii)[i] != cornerRadii_[i])
            cornerRadii_[i] = UIShapeMesh::ValidateCorner((*radii)[i], rect);
    }
    SetVerticesDirty();
}

void UIRoundedRect::SetCornerResolution(int steps)
{
    if (steps == cornerResolution_)
        return;
    cornerResolution_ = steps;
    SetVerticesDirty();
}

void UIRoundedRect::SetShapeFillMode(ShapeFillMode mode)
{
    if (mode == shapeFillMode_)
        return;
    shapeFillMode_ = mode;
    SetVerticesDirty();
}

void UIRoundedRect::SetBorderSize(float size)
{
    if (size == borderSize_)
        return;
    borderSize_ = size;
    SetVerticesDirty();
}

void UIRoundedRect::SetTexture(std::string texture)
{
    if (texture == texture_)
        return;
    texture_ = std::move(texture);
    SetMaterialDirty();
}

void UIRoundedRect::OnPopulateMesh(engine::VertexHelper& vh)
{
    vh.Clear();
    UIShapeMesh::RoundedRect shape;
    shape.cornerRadii = cornerRadii_;
    shape.cornerResolution = cornerResolution_;
    shape.border = shapeFillMode_ == ShapeFillMode::Border;
    shape.borderSize = borderSize_;
    // The builder clears scratch_ first, so the member can be reused for each rebuild.
    UIShapeMesh::BuildRoundedRect(scratch_, ShapeRect(), shape, color());
    vh.AddUIVertexStream(scratch_.vertices, scratch_.indices);
}

} // namespace korvan
