// The UI of a frame drawn in software, off-screen: each submitted triangle
// is filled with its vertex colour (times the alpha of the picture it
// carries, a glyph atlas, where `imageAlpha` is set; packaged textures read
// as opaque), blended over what is there. Rows count from the bottom.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/base/Color.h"
#include "engine/scene/UICanvas.h"

namespace testsupport {

// Keeps one colour per pixel in a row-by-row array and fills triangles by testing pixel centres.
// Triangles are drawn in the order they are submitted, so later ones lie on top; there is no depth
// test.
class RasterCanvas : public engine::UICanvas {
public:
    RasterCanvas(int w, int h, engine::Color clear = engine::Color::Black(), bool imageAlpha = true)
        : w_(w), h_(h), clear_(clear), imageAlpha_(imageAlpha), pixels_(static_cast<size_t>(w * h), clear)
    {
    }

    glm::vec2 size() const override { return {static_cast<float>(w_), static_cast<float>(h_)}; }
    void BeginFrame() override { std::fill(pixels_.begin(), pixels_.end(), clear_); }
    // Takes the indices three at a time; one or two left over at the end are ignored. The
    // transformed position is used directly as pixel coordinates, with z and w dropped and no
    // perspective division.
    void Submit(const engine::UIDrawItem& item) override
    {
        for (size_t t = 0; t + 2 < item.indices.size(); t += 3) {
            const engine::UIVertex* v[3] = {&item.vertices[item.indices[t]], &item.vertices[item.indices[t + 1]],
                                            &item.vertices[item.indices[t + 2]]};
            glm::vec2 p[3];
            for (int i = 0; i < 3; ++i)
                p[i] = glm::vec2(item.transform * glm::vec4(v[i]->position, 1.0f));
            Fill(p, v, item);
        }
    }
    // There is no range check: x must lie in 0 to width - 1 and y in 0 to height - 1.
    engine::Color At(int x, int y) const { return pixels_[static_cast<size_t>(y * w_ + x)]; }
    int width() const { return w_; }
    int height() const { return h_; }

private:
    void Fill(const glm::vec2 (&p)[3], const engine::UIVertex* const (&v)[3], const engine::UIDrawItem& item)
    {
        // Twice the signed area. Its sign follows the winding, and dividing by it below cancels
        // that sign, so triangles of either winding are filled. Areas near zero are left out
        // because they would divide by almost nothing.
        const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
        if (std::fabs(area) < 1e-6f)
            return;
        const glm::vec4& clip = item.clipRect;
        // The bounding box is cut to the canvas, which keeps the pixel index below in range.
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
        const int x1 = std::min(w_ - 1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
        const int y1 = std::min(h_ - 1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const glm::vec2 c(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                // The clip rectangle is x, y, width and height in canvas pixels. A width of zero
                // or less means no clipping.
                if (clip.z > 0.0f && (c.x < clip.x || c.y < clip.y || c.x > clip.x + clip.z || c.y > clip.y + clip.w))
                    continue;
                // The weights give each corner's share at the pixel centre and sum to 1. For
                // corners (0,0), (2,0), (0,2) the area is 4, and the centre (0.5,0.5) gets 0.5,
                // 0.25 and 0.25. A negative weight means outside; zero, on an edge, counts as
                // inside.
                const float w0 = ((p[1].x - c.x) * (p[2].y - c.y) - (p[2].x - c.x) * (p[1].y - c.y)) / area;
                const float w1 = ((p[2].x - c.x) * (p[0].y - c.y) - (p[0].x - c.x) * (p[2].y - c.y)) / area;
                const float w2 = 1.0f - w0 - w1;
                if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f)
                    continue;
                engine::Color src = v[0]->color * w0 + v[1]->color * w1 + v[2]->color * w2;
                if (imageAlpha_ && item.image && item.image->width > 0) {
                    const glm::vec2 uv = v[0]->uv0 * w0 + v[1]->uv0 * w1 + v[2]->uv0 * w2;
                    const int tx = std::clamp(static_cast<int>(uv.x * item.image->width), 0, item.image->width - 1);
                    // Picture rows count from the top while v counts from the bottom, hence the
                    // flip. With a height of 48, v = 1 gives row 0, and v = 0 gives 48, which is
                    // clamped to 47.
                    const int ty =
                        std::clamp(static_cast<int>((1.0f - uv.y) * item.image->height), 0, item.image->height - 1);
                    // Only the fourth byte of the texel, its alpha, is read; the picture's colours
                    // do not reach the canvas.
                    src.a *= item.image->rgba[(static_cast<size_t>(ty) * item.image->width + tx) * 4 + 3] / 255.0f;
                }
                engine::Color& dst = pixels_[static_cast<size_t>(y * w_ + x)];
                // The source colour is weighted by its alpha here, so it must not be multiplied
                // beforehand. White at alpha 0.5 over opaque black gives 0.5 grey with alpha 1.
                dst = engine::Color(src.r * src.a + dst.r * (1 - src.a), src.g * src.a + dst.g * (1 - src.a),
                                    src.b * src.a + dst.b * (1 - src.a), src.a + dst.a * (1 - src.a));
            }
        }
    }

    int w_, h_;
    engine::Color clear_;
    bool imageAlpha_;
    std::vector<engine::Color> pixels_;
};

} // namespace testsupport
