#pragma once

#include <memory>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutInterfaces.h"

namespace engine {

// A picture over the rectangle: a region of a texture (packaged, by path,
// or a run-time picture), drawn
// - Simple: stretched over the rectangle (or fitted, keeping the picture's
//   aspect, with preserveAspect);
// - Sliced: the border (left, bottom, right, top, in texture pixels) keeps
//   its size and the middle stretches (shrunk together when the rectangle is
//   smaller than the borders); the middle is left out without fillCenter;
// - Filled: only the part fillAmount (0..1) of the picture, cut horizontally,
//   vertically or swept round a corner (Radial90), an edge's middle
//   (Radial180) or the centre (Radial360) from fillOrigin, clockwise or not.
// Its preferred size is the size of the picture's region in pixels.
class Image : public Graphic, public ILayoutElement {
public:
    enum class Type { Simple = 0, Sliced = 1, Filled = 2 };
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
    // Fill origins by method (the numbers fillOrigin takes).
    enum class OriginHorizontal { Left = 0, Right = 1 };
    enum class OriginVertical { Bottom = 0, Top = 1 };
    enum class Origin90 { BottomLeft = 0, TopLeft = 1, TopRight = 2, BottomRight = 3 };
    enum class Origin180 { Bottom = 0, Left = 1, Top = 2, Right = 3 };
    enum class Origin360 { Bottom = 0, Right = 1, Top = 2, Left = 3 };

    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f)
    {
        Graphic::RegisterFields(f);
        f.Field("texture", &Image::texture_)
            .Field("uvRect", &Image::uvRect_)
            .Field("textureSize", &Image::textureSize_)
            .Field("border", &Image::border_)
            .Field("padding", &Image::padding_)
            .Field("pixelsPerUnit", &Image::pixelsPerUnit_)
            .Field("type", &Image::type_)
            .Field("preserveAspect", &Image::preserveAspect_)
            .Field("fillCenter", &Image::fillCenter_)
            .Field("fillMethod", &Image::fillMethod_)
            .Field("fillOrigin", &Image::fillOrigin_)
            .Field("fillAmount", &Image::fillAmount_)
            .Field("fillClockwise", &Image::fillClockwise_);
    }

    const std::string& texture() const { return texture_; }
    void SetTexture(std::string path);
    // A run-time picture, drawn instead of the texture when set.
    const std::shared_ptr<const UITexture>& image() const { return image_; }
    void SetImage(std::shared_ptr<const UITexture> image);
    // The region of the texture drawn, in normalized texture coordinates (x, y, width, height).
    glm::vec4 uvRect() const { return uvRect_; }
    void SetUvRect(const glm::vec4& r);
    // The texture's size in pixels (taken from a run-time picture when there is one).
    glm::vec2 textureSize() const;
    void SetTextureSize(const glm::vec2& s);
    glm::vec4 border() const { return border_; }
    void SetBorder(const glm::vec4& b);
    // Transparent margins (left, bottom, right, top, in texture pixels)
    // trimmed off the picture's region: the picture keeps its full size and
    // simple and filled images draw the region inset by them.
    glm::vec4 padding() const { return padding_; }
    void SetPadding(const glm::vec4& p);
    // The region's size with its margins, in texture pixels.
    glm::vec2 fullSize() const;
    // Texture pixels per canvas unit for the sliced borders.
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    void SetPixelsPerUnit(float p);

    Type type() const { return type_; }
    void SetType(Type t);
    bool preserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool v);
    bool fillCenter() const { return fillCenter_; }
    void SetFillCenter(bool v);
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m);
    int fillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int origin);
    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1 (not-a-number reads 0).
    void SetFillAmount(float amount);
    bool fillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool v);

    // Sizes the rectangle to the picture's region in pixels.
    void SetNativeSize();

    std::string mainTexture() const override { return texture_; }
    std::shared_ptr<const UITexture> mainImage() const override { return image_; }

    float preferredWidth() const override;
    float preferredHeight() const override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    void Simple(VertexHelper& vh, const Rect& r);
    void Sliced(VertexHelper& vh, const Rect& r);
    void Filled(VertexHelper& vh, const Rect& r);
    void Radial(VertexHelper& vh, const Rect& r, const glm::vec2& centre, float startDeg, float sweepDeg);
    glm::vec2 UvAt(const Rect& r, const glm::vec2& p) const;

    std::string texture_;
    std::shared_ptr<const UITexture> image_;
    glm::vec4 uvRect_{0.0f, 0.0f, 1.0f, 1.0f};
    glm::vec2 textureSize_{0.0f};
    glm::vec4 border_{0.0f};
    glm::vec4 padding_{0.0f};
    float pixelsPerUnit_ = 1.0f;
    Type type_ = Type::Simple;
    bool preserveAspect_ = false;
    bool fillCenter_ = true;
    FillMethod fillMethod_ = FillMethod::Radial360;
    int fillOrigin_ = 0;
    float fillAmount_ = 1.0f;
    bool fillClockwise_ = true;
};

} // namespace engine
