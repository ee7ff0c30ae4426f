/*
 * Draws one textured quad over the object's rectangle and holds its three possible sources: a
 * path, a picture and a live texture. Source changes mark the material dirty, while uvRect changes
 * mark the vertices.
 */
#include "engine/ui/RawImage.h"

namespace engine {

namespace {
const bool registeredByName = (ComponentRegistry::Register<RawImage>("RawImage"), true);
}

void RawImage::SetTexture(std::string path)
{
    if (path == texture_)
        return;
    texture_ = std::move(path);
    // An empty path leaves a live texture in place; only a real one replaces it.
    if (!texture_.empty())
        live_.reset();
    SetMaterialDirty();
}

void RawImage::SetImage(std::shared_ptr<const UITexture> image)
{
    image_ = std::move(image);
    if (image_)
        live_.reset();
    SetMaterialDirty();
}

void RawImage::SetLiveTexture(std::shared_ptr<const Texture> texture)
{
    if (texture == live_)
        return;
    live_ = std::move(texture);
    if (live_) {
        image_.reset();
        texture_.clear();
    }
    SetMaterialDirty();
}

void RawImage::SetUvRect(const glm::vec4& r)
{
    if (r == uvRect_)
        return;
    uvRect_ = r;
    SetVerticesDirty();
}

void RawImage::OnPopulateMesh(VertexHelper& vh)
{
    const Rect r = GetPixelAdjustedRect();
    // A uvRect of (0.25, 0, 0.5, 1) shows u from 0.25 to 0.75, the middle half.
    const float u0 = uvRect_.x, v0 = uvRect_.y, u1 = uvRect_.x + uvRect_.z, v1 = uvRect_.y + uvRect_.w;
    // Indices start after vertices already in the helper.
    const auto s = static_cast<uint32_t>(vh.currentVertCount());
    const Color c = color();
    vh.AddVert({r.x, r.y, 0.0f}, c, {u0, v0});
    vh.AddVert({r.x, r.yMax(), 0.0f}, c, {u0, v1});
    vh.AddVert({r.xMax(), r.yMax(), 0.0f}, c, {u1, v1});
    vh.AddVert({r.xMax(), r.y, 0.0f}, c, {u1, v0});
    vh.AddTriangle(s, s + 1, s + 2);
    vh.AddTriangle(s + 2, s + 3, s);
}

} // namespace engine
