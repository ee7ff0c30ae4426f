/*
 * Draws a picture as a single quad whose vertices also carry the distance window for the shader.
 * OnPopulateMesh works in a fixed order: it fits the rectangle to the picture's aspect, insets it
 * by the trimmed margins, and only then compares its diagonal with the picture's to size the
 * window. Without a picture the base image does the drawing.
 */
#include "ui/SdfImage.h"

#include <cmath>

#include "core/ZindleExtensions.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "ui/UIShapeMesh.h"

namespace korvan {

void SdfImage::RegisterFields(engine::ComponentFields<SdfImage>& f)
{
    Image::RegisterFields(f);
    f.Field("antiAliasScale", &SdfImage::antiAliasScale);
    ZindleExtensions::RegisterUIFill<SdfImage>(ZindleExtensions::ImageFill());
}

void SdfImage::OnPopulateMesh(engine::VertexHelper& vh)
{
    if (!hasSprite()) {
        Image::OnPopulateMesh(vh);
        return;
    }
    vh.Clear();
    // The drawing rectangle: the picture's full size (its region plus the
    // trimmed margins) shrunk to its aspect when asked, then inset by the
    // margins' fractions.
    engine::Rect r = GetPixelAdjustedRect();
    const glm::vec4 uv = uvRect();
    const glm::vec4 pad = padding(); // left, bottom, right, top
    const glm::vec2 full = fullSize();
    // Shrinks one side only and shares the freed space out by the pivot. A 200 x 100 picture in a
    // 100 x 100 rectangle gets height 50, and with pivot 0.5 moves up by 25. The height checks
    // also keep both divisions away from zero.
    if (preserveAspect() && full.x > 0.0f && full.y > 0.0f && r.height > 0.0f) {
        const float a = full.x / full.y;
        if (a > r.width / r.height) {
            const float h = r.width / a;
            r.y += (r.height - h) * rectTransform()->pivot().y;
            r.height = h;
        } else {
            const float w = r.height * a;
            r.x += (r.width - w) * rectTransform()->pivot().x;
            r.width = w;
        }
    }
    // Margins become fractions of the full size. With width 100, left margin 10 and right margin
    // 20, the fractions are 0.1 and 0.8, so a rectangle 200 wide starts 20 further right and is
    // 140 wide.
    const float sw = std::round(full.x), sh = std::round(full.y);
    if (sw > 0.0f && sh > 0.0f) {
        const glm::vec4 f(pad.x / sw, pad.y / sh, (sw - pad.z) / sw, (sh - pad.w) / sh);
        r = engine::Rect(r.x + r.width * f.x, r.y + r.height * f.y, r.width * (f.z - f.x), r.height * (f.w - f.y));
    }
    // The size without margins, to match the rectangle that was just inset: both diagonals must
    // describe the same part of the picture for their ratio to be the display scale.
    const glm::vec2 texels(full.x - pad.x - pad.z, full.y - pad.y - pad.w);
    const float spriteDiagonal = glm::length(texels);
    const float rectDiagonal = std::sqrt(r.width * r.width + r.height * r.height);
    const engine::Canvas* c = canvas();
    const float k = c ? c->scaleFactor() : 1.0f;
    const float half = UIShapeMesh::SdfHalfWindow(spriteDiagonal, rectDiagonal, k, antiAliasScale);
    const glm::vec2 window(edge - half, edge + half);
    const engine::Color colour = UIShapeMesh::Quantize(color());
    const float ua = uv.x, va = uv.y, ub = uv.x + uv.z, vb = uv.y + uv.w;
    // Corners and texture coordinates share one order (bottom left, top left, top right, bottom
    // right), which the triangle indices below rely on. Change all three together.
    const glm::vec2 corners[4] = {{r.x, r.y}, {r.x, r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.y}};
    const glm::vec2 uvs[4] = {{ua, va}, {ua, vb}, {ub, vb}, {ub, va}};
    for (int i = 0; i < 4; ++i)
        vh.AddVert(glm::vec3(corners[i], 0.0f), colour, uvs[i], window, s_DefaultNormal, s_DefaultTangent);
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

} // namespace korvan
