/*
 * Builds the mesh of a textured rectangle in one of three ways: a plain quad, a nine-part grid
 * with fixed borders, or a partly filled shape. OnPopulateMesh first fits the rectangle to the
 * picture's aspect and padding, then hands it to Simple, Sliced or Filled; Filled cuts a quad for
 * straight fills and uses Radial for angular ones. UvAt ties positions to texture coordinates
 * throughout, apart from Sliced's own grid. Setters mark what they affect: vertices, material or
 * layout.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/Mathf.h"
#include "engine/scene/GameObject.h"

namespace engine {

namespace {
const bool registeredByName = (ComponentRegistry::Register<Image>("Image"), true);

// Where a ray from `c` at `deg` degrees leaves the rectangle.
glm::vec2 RayExit(const Rect& r, const glm::vec2& c, float deg)
{
    const float a = deg * Mathf::Deg2Rad;
    glm::vec2 d(std::cos(a), std::sin(a));
    // The cosine of 90 degrees is not exactly zero in floating point, so tiny parts are snapped to
    // zero to treat the ray as parallel to the edge.
    if (std::abs(d.x) < 1e-6f)
        d.x = 0.0f;
    if (std::abs(d.y) < 1e-6f)
        d.y = 0.0f;
    // The nearer of the two edges ahead wins. From (50, 25) in a 100 by 50 rectangle at 45
    // degrees, the side is about 70.7 away and the top 35.4, so the ray leaves at (75, 50).
    float t = INFINITY;
    if (d.x > 0.0f)
        t = std::min(t, (r.xMax() - c.x) / d.x);
    else if (d.x < 0.0f)
        t = std::min(t, (r.x - c.x) / d.x);
    if (d.y > 0.0f)
        t = std::min(t, (r.yMax() - c.y) / d.y);
    else if (d.y < 0.0f)
        t = std::min(t, (r.y - c.y) / d.y);
    // With no edge ahead, or one behind the start, the starting point itself is returned.
    if (!std::isfinite(t) || t < 0.0f)
        t = 0.0f;
    return c + d * t;
}
} // namespace

void Image::SetTexture(std::string path)
{
    if (path == texture_)
        return;
    texture_ = std::move(path);
    SetMaterialDirty();
    SetLayoutDirty();
}

void Image::SetImage(std::shared_ptr<const UITexture> image)
{
    if (image == image_)
        return;
    image_ = std::move(image);
    SetAllDirty();
}

void Image::SetUvRect(const glm::vec4& r)
{
    if (r == uvRect_)
        return;
    uvRect_ = r;
    SetVerticesDirty();
    SetLayoutDirty();
}

glm::vec2 Image::textureSize() const
{
    // A run-time image with a real size takes precedence over the stored texture size.
    if (image_ && image_->width > 0 && image_->height > 0)
        return {static_cast<float>(image_->width), static_cast<float>(image_->height)};
    return textureSize_;
}

void Image::SetTextureSize(const glm::vec2& s)
{
    textureSize_ = s;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Image::SetBorder(const glm::vec4& b)
{
    border_ = b;
    SetVerticesDirty();
}

void Image::SetPixelsPerUnit(float p)
{
    // Other code divides by this value, so zero, negative and non-finite input becomes 1.
    pixelsPerUnit_ = std::isfinite(p) && p > 0.0f ? p : 1.0f;
    SetVerticesDirty();
}

void Image::SetType(Type t)
{
    type_ = t;
    SetVerticesDirty();
}

void Image::SetPreserveAspect(bool v)
{
    preserveAspect_ = v;
    SetVerticesDirty();
}

void Image::SetFillCenter(bool v)
{
    fillCenter_ = v;
    SetVerticesDirty();
}

void Image::SetFillMethod(FillMethod m)
{
    fillMethod_ = m;
    SetVerticesDirty();
}

void Image::SetFillOrigin(int origin)
{
    fillOrigin_ = origin;
    SetVerticesDirty();
}

void Image::SetFillAmount(float amount)
{
    // std::clamp would let NaN through, and NaN compares unequal to itself, so it is turned into 0
    // first.
    const float a = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
    if (a == fillAmount_)
        return;
    fillAmount_ = a;
    SetVerticesDirty();
}

void Image::SetFillClockwise(bool v)
{
    fillClockwise_ = v;
    SetVerticesDirty();
}

void Image::SetPadding(const glm::vec4& p)
{
    padding_ = glm::max(p, glm::vec4(0.0f));
    SetVerticesDirty();
    SetLayoutDirty();
}

glm::vec2 Image::fullSize() const
{
    // The size in pixels of the whole picture, padding included. The absolute value allows for a
    // negative uv width or height, which mirrors the picture. A 256 by 128 texture with half its
    // width in use and padding of 4 on each side gives 136 by 136.
    return glm::abs(textureSize() * glm::vec2(uvRect_.z, uvRect_.w)) + glm::vec2(padding_.x + padding_.z, padding_.y + padding_.w);
}

void Image::SetNativeSize()
{
    // 200 pixels at 2 pixels per unit become 100 units.
    const glm::vec2 s = fullSize() / pixelsPerUnit_;
    if (RectTransform* rt = rectTransform()) {
        rt->SetAnchorMax(rt->anchorMin());
        rt->SetSizeDelta(s);
    }
}

float Image::preferredWidth() const { return fullSize().x / pixelsPerUnit_; }
float Image::preferredHeight() const { return fullSize().y / pixelsPerUnit_; }

glm::vec2 Image::UvAt(const Rect& r, const glm::vec2& p) const
{
    // Maps the point to a 0 to 1 position in the rectangle, then into uvRect_. A side of zero
    // length maps to 0 instead of dividing by zero.
    const glm::vec2 n((r.width != 0.0f ? (p.x - r.x) / r.width : 0.0f), (r.height != 0.0f ? (p.y - r.y) / r.height : 0.0f));
    return {uvRect_.x + n.x * uvRect_.z, uvRect_.y + n.y * uvRect_.w};
}

void Image::OnPopulateMesh(VertexHelper& vh)
{
    Rect r = GetPixelAdjustedRect();
    if (preserveAspect_ && type_ != Type::Sliced) {
        const glm::vec2 ts = fullSize();
        if (ts.x > 0.0f && ts.y > 0.0f && r.width > 0.0f && r.height > 0.0f) {
            const float aspect = ts.x / ts.y;
            const glm::vec2 c = r.center();
            // A rectangle that is too wide loses width, otherwise it loses height, and it stays
            // centred: 200 by 100 with a square picture becomes 100 by 100.
            if (r.width / r.height > aspect)
                r = Rect(c.x - r.height * aspect * 0.5f, r.y, r.height * aspect, r.height);
            else
                r = Rect(r.x, c.y - r.width / aspect * 0.5f, r.width, r.width / aspect);
        }
    }
    const glm::vec2 full = fullSize();
    // Padding scales with the rectangle: with a full width of 100 and 10 on either side, a
    // rectangle 200 wide is drawn from 20 in and 160 wide. This follows the aspect step because
    // the aspect is that of the padded picture.
    if (type_ != Type::Sliced && padding_ != glm::vec4(0.0f) && full.x > 0.0f && full.y > 0.0f) {
        const glm::vec2 lo(padding_.x / full.x, padding_.y / full.y), hi(padding_.z / full.x, padding_.w / full.y);
        r = Rect(r.x + r.width * lo.x, r.y + r.height * lo.y, r.width * (1.0f - lo.x - hi.x), r.height * (1.0f - lo.y - hi.y));
    }
    switch (type_) {
    case Type::Simple: Simple(vh, r); break;
    case Type::Sliced: Sliced(vh, r); break;
    case Type::Filled: Filled(vh, r); break;
    }
}

void Image::Simple(VertexHelper& vh, const Rect& r)
{
    const auto s = static_cast<uint32_t>(vh.currentVertCount());
    const Color c = color();
    for (const glm::vec2 p : {r.min(), glm::vec2(r.x, r.yMax()), r.max(), glm::vec2(r.xMax(), r.y)})
        vh.AddVert(glm::vec3(p, 0.0f), c, UvAt(r, p));
    vh.AddTriangle(s, s + 1, s + 2);
    vh.AddTriangle(s + 2, s + 3, s);
}

void Image::Sliced(VertexHelper& vh, const Rect& r)
{
    const glm::vec2 ts = textureSize();
    // Without a known texture size or a border there is nothing to slice, and the size is a
    // divisor below.
    if (ts.x <= 0.0f || ts.y <= 0.0f || border_ == glm::vec4(0.0f)) {
        Simple(vh, r);
        return;
    }
    // Borders in canvas units, shrunk together when they do not fit.
    glm::vec4 b = border_ / pixelsPerUnit_;
    const float bw = b.x + b.z, bh = b.y + b.w;
    // Borders of 30 and 30 in a width of 40 are scaled by 2/3 to 20 each, which leaves no middle
    // column.
    if (bw > r.width && bw > 0.0f) {
        const float k = std::max(r.width, 0.0f) / bw;
        b.x *= k;
        b.z *= k;
    }
    if (bh > r.height && bh > 0.0f) {
        const float k = std::max(r.height, 0.0f) / bh;
        b.y *= k;
        b.w *= k;
    }
    const float xs[4] = {r.x, r.x + b.x, r.xMax() - b.z, r.xMax()};
    const float ys[4] = {r.y, r.y + b.y, r.yMax() - b.w, r.yMax()};
    const float u0 = uvRect_.x, u1 = uvRect_.x + uvRect_.z, v0 = uvRect_.y, v1 = uvRect_.y + uvRect_.w;
    // Texture cuts use the unscaled border in pixels, so a shrunk corner still shows its whole
    // piece of the texture: a border of 16 in a texture 64 wide cuts at 0.25.
    const float us[4] = {u0, u0 + border_.x / ts.x, u1 - border_.z / ts.x, u1};
    const float vs[4] = {v0, v0 + border_.y / ts.y, v1 - border_.w / ts.y, v1};
    const Color c = color();
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            if (x == 1 && y == 1 && !fillCenter_)
                continue;
            // Parts without area are skipped, such as a missing border or a middle squeezed out by
            // the borders.
            if (xs[x + 1] - xs[x] <= 0.0f || ys[y + 1] - ys[y] <= 0.0f)
                continue;
            const auto s = static_cast<uint32_t>(vh.currentVertCount());
            vh.AddVert({xs[x], ys[y], 0.0f}, c, {us[x], vs[y]});
            vh.AddVert({xs[x], ys[y + 1], 0.0f}, c, {us[x], vs[y + 1]});
            vh.AddVert({xs[x + 1], ys[y + 1], 0.0f}, c, {us[x + 1], vs[y + 1]});
            vh.AddVert({xs[x + 1], ys[y], 0.0f}, c, {us[x + 1], vs[y]});
            vh.AddTriangle(s, s + 1, s + 2);
            vh.AddTriangle(s + 2, s + 3, s);
        }
    }
}

void Image::Filled(VertexHelper& vh, const Rect& r)
{
    if (fillAmount_ <= 0.0f)
        return;
    switch (fillMethod_) {
    case FillMethod::Horizontal: {
        const float w = r.width * fillAmount_;
        Simple(vh, Rect(r.x, r.y, r.width, r.height)); // built full, then cut
        // The last four vertices are the ones Simple has just added; earlier ones in the helper
        // are left alone.
        for (int i = vh.currentVertCount() - 4; i < vh.currentVertCount(); ++i) {
            UIVertex v = vh.GetUIVertex(i);
            // For a rectangle from 0 to 200 filled to 0.25, origin 1 keeps 150 to 200 and other
            // values keep 0 to 50.
            if (fillOrigin_ == 1)
                v.position.x = std::max(v.position.x, r.xMax() - w);
            else
                v.position.x = std::min(v.position.x, r.x + w);
            // Coordinates are taken again at the moved position against the full rectangle, so the
            // picture is cut off and not squeezed.
            v.uv0 = UvAt(r, glm::vec2(v.position));
            vh.SetUIVertex(v, i);
        }
        return;
    }
    case FillMethod::Vertical: {
        const float h = r.height * fillAmount_;
        Simple(vh, r);
        // Same cut as the horizontal case, along y.
        for (int i = vh.currentVertCount() - 4; i < vh.currentVertCount(); ++i) {
            UIVertex v = vh.GetUIVertex(i);
            if (fillOrigin_ == 1)
                v.position.y = std::max(v.position.y, r.yMax() - h);
            else
                v.position.y = std::min(v.position.y, r.y + h);
            v.uv0 = UvAt(r, glm::vec2(v.position));
            vh.SetUIVertex(v, i);
        }
        return;
    }
    case FillMethod::Radial90: {
        // Direction from each corner into the rectangle; the sweep begins 45 degrees to one side
        // of it. At origin 0, a clockwise fill starts at 90 degrees and reaches 0 when full,
        // covering the whole rectangle.
        static const float diag[4] = {45.0f, -45.0f, -135.0f, 135.0f};
        const int o = std::clamp(fillOrigin_, 0, 3);
        const glm::vec2 corner[4] = {r.min(), {r.x, r.yMax()}, r.max(), {r.xMax(), r.y}};
        const float start = fillClockwise_ ? diag[o] + 45.0f : diag[o] - 45.0f;
        Radial(vh, r, corner[o], start, (fillClockwise_ ? -90.0f : 90.0f) * fillAmount_);
        return;
    }
    case FillMethod::Radial180: {
        // Direction inward from the middle of each edge. Origin 0 with a clockwise fill starts at
        // 180 degrees and ends at 0 when full. The origins run low y, low x, high y, high x.
        static const float inward[4] = {90.0f, 0.0f, -90.0f, 180.0f};
        const int o = std::clamp(fillOrigin_, 0, 3);
        const glm::vec2 c = r.center();
        const glm::vec2 mid[4] = {{c.x, r.y}, {r.x, c.y}, {c.x, r.yMax()}, {r.xMax(), c.y}};
        const float start = fillClockwise_ ? inward[o] + 90.0f : inward[o] - 90.0f;
        Radial(vh, r, mid[o], start, (fillClockwise_ ? -180.0f : 180.0f) * fillAmount_);
        return;
    }
    case FillMethod::Radial360: {
        // Origins 1 and 3 are on the opposite sides from the half-circle case: here 1 starts
        // towards high x and 3 towards low x.
        static const float startAt[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
        const int o = std::clamp(fillOrigin_, 0, 3);
        Radial(vh, r, r.center(), startAt[o], (fillClockwise_ ? -360.0f : 360.0f) * fillAmount_);
        return;
    }
    }
}

void Image::Radial(VertexHelper& vh, const Rect& r, const glm::vec2& centre, float startDeg, float sweepDeg)
{
    // A fan from the centre through the rectangle's outline: the two ends
    // of the sweep and every corner between them.
    std::vector<float> angles{0.0f};
    const float dir = sweepDeg < 0.0f ? -1.0f : 1.0f;
    const float sweep = std::abs(sweepDeg);
    for (const glm::vec2 k : {r.min(), glm::vec2(r.x, r.yMax()), r.max(), glm::vec2(r.xMax(), r.y)}) {
        const glm::vec2 d = k - centre;
        // A corner that is the centre itself, as in the quarter fill, has no direction.
        if (glm::length(d) < 1e-5f)
            continue;
        // Angles are measured from the start in the direction of the sweep and wrapped to 0 to
        // 360. With a start of -90 and a clockwise sweep, a corner at 45 degrees gives -135, which
        // becomes 225.
        float rel = (std::atan2(d.y, d.x) * Mathf::Rad2Deg - startDeg) * dir;
        rel = std::fmod(rel, 360.0f);
        if (rel < 0.0f)
            rel += 360.0f;
        // Corners almost on either end of the sweep are left out, since the ends are added
        // themselves and would make slivers.
        if (rel > 1e-3f && rel < sweep - 1e-3f)
            angles.push_back(rel);
    }
    angles.push_back(sweep);
    // Sorted so that neighbouring rim points follow the outline, as the fan joins consecutive
    // ones.
    std::sort(angles.begin(), angles.end());
    const Color c = color();
    const auto centreIndex = static_cast<uint32_t>(vh.currentVertCount());
    vh.AddVert(glm::vec3(centre, 0.0f), c, UvAt(r, centre));
    for (float rel : angles) {
        const glm::vec2 p = RayExit(r, centre, startDeg + rel * dir);
        vh.AddVert(glm::vec3(p, 0.0f), c, UvAt(r, p));
    }
    const auto n = static_cast<uint32_t>(angles.size());
    // N rim points make N - 1 triangles. A full turn of a square from the middle of an edge has
    // two ends and four corners, so 6 points and 5 triangles.
    for (uint32_t i = 0; i + 1 < n; ++i) {
        // The rim order depends on the direction of the sweep, so the last two indices are swapped
        // to keep the same winding as the quad in Simple.
        if (dir < 0.0f)
            vh.AddTriangle(centreIndex, centreIndex + 1 + i, centreIndex + 2 + i);
        else
            vh.AddTriangle(centreIndex, centreIndex + 2 + i, centreIndex + 1 + i);
    }
}

} // namespace engine
