/*
 * Turns the circle's settings into a mesh whenever the graphic is repopulated. The setters only
 * store a value and mark what is out of date: shape settings mark the vertices, the texture marks
 * the material. OnPopulateMesh later gathers the settings into a UIShapeMesh::Circle, and
 * BuildCircle does the geometry.
 */
#include "ui/UICircle.h"

#include "engine/scene/GameObject.h"

namespace korvan {

void UICircle::RegisterFields(engine::ComponentFields<UICircle>& f)
{
    engine::Graphic::RegisterFields(f);
    f.Field("resolution", &UICircle::resolution_);
    f.Field("fillAmount", &UICircle::fillAmount_);
    f.Field("shapeFillMode", &UICircle::shapeFillMode_);
    f.Field("borderSize", &UICircle::borderSize_);
    f.Field("textureFillMode", &UICircle::textureFillMode_);
    f.Field("texture", &UICircle::texture_);
}

// Generates one setter per shape setting. Assigning the current value returns early, so callers
// may set it every frame without forcing a rebuild.
#define KORVAN_CIRCLE_SETTER(Name, Type, member)                                                                   \
    void UICircle::Name(Type value)                                                                                \
    {                                                                                                              \
        if (value == member)                                                                                       \
            return;                                                                                                \
        member = value;                                                                                            \
        SetVerticesDirty();                                                                                        \
    }
// Values are stored as given, with no clamping: a fill amount of 1.5 reaches BuildCircle as 1.5.
KORVAN_CIRCLE_SETTER(SetResolution, int, resolution_)
KORVAN_CIRCLE_SETTER(SetFillAmount, float, fillAmount_)
KORVAN_CIRCLE_SETTER(SetShapeFillMode, ShapeFillMode, shapeFillMode_)
KORVAN_CIRCLE_SETTER(SetBorderSize, float, borderSize_)
KORVAN_CIRCLE_SETTER(SetTextureFillMode, TextureFillMode, textureFillMode_)
#undef KORVAN_CIRCLE_SETTER

void UICircle::SetTexture(std::string texture)
{
    if (texture == texture_)
        return;
    texture_ = std::move(texture);
    // The mesh is built without reading the texture, so the vertices can stay as they are.
    SetMaterialDirty();
}

void UICircle::OnPopulateMesh(engine::VertexHelper& vh)
{
    vh.Clear();
    engine::RectTransform* rt = rectTransform();
    // The pivot goes along with the size because the circle is centred on it; with no rectangle, a
    // default Rect is used.
    UIShapeMesh::Rect rect = rt ? UIShapeMesh::Rect{rt->rect().size(), rt->pivot()} : UIShapeMesh::Rect{};
    UIShapeMesh::Circle shape;
    shape.resolution = resolution_;
    shape.fillAmount = fillAmount_;
    shape.border = shapeFillMode_ == ShapeFillMode::Border;
    shape.borderSize = borderSize_;
    shape.segmentTexture = textureFillMode_ == TextureFillMode::Segment;
    // The colour is baked in at this point, along with the shape.
    UIShapeMesh::BuildCircle(scratch_, rect, shape, color());
    vh.AddUIVertexStream(scratch_.vertices, scratch_.indices);
}

} // namespace korvan
