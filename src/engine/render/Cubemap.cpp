/*
 * Fills and replaces the six CPU-side faces of a cube map, keeping each at edge × edge pixels.
 * After construction, every change of pixels raises version_, while a refused call leaves both the
 * faces and the version as they were.
 */
#include "engine/render/Cubemap.h"

#include <algorithm>

namespace engine {

Cubemap::Cubemap(int edge, Color32 fill)
{
    width_ = std::max(1, edge);
    height_ = width_;
    for (auto& f : faces_)
        f.assign(static_cast<size_t>(width_) * static_cast<size_t>(width_), fill);
    mipmaps = false;
    wrapMode = TextureWrapMode::Clamp;
}

Color32 Cubemap::To565(Color32 c)
{
    const auto step = [](uint8_t v, int levels) {
        // Rounds to the nearest step, then widens with rounding again: a red of 100 becomes step
        // 12 of 31, which widens to 99.
        const int q = (v * levels + 127) / 255;
        return static_cast<uint8_t>((q * 255 + levels / 2) / levels);
    };
    return Color32{step(c.r, 31), step(c.g, 63), step(c.b, 31), 255};
}

void Cubemap::Resize(int edge)
{
    width_ = std::max(1, edge);
    height_ = width_;
    for (auto& f : faces_)
        f.assign(static_cast<size_t>(width_) * static_cast<size_t>(width_), Color32{255, 255, 255, 255});
    ++version_;
}

bool Cubemap::valid() const
{
    const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(width_);
    return width_ > 0 && std::all_of(faces_.begin(), faces_.end(), [n](const auto& f) { return f.size() == n; });
}

bool Cubemap::SetFace(int f, const Texture& picture)
{
    if (f < 0 || f >= 6 || !picture.valid())
        return false;
    const int e = width_;
    std::vector<Color32> out(static_cast<size_t>(e) * static_cast<size_t>(e));
    // Integer scaling picks the source pixel: a picture 4 wide on an edge of 2 reads columns 0 and
    // 2. As x stays below e, the index stays inside the picture.
    for (int y = 0; y < e; ++y)
        for (int x = 0; x < e; ++x)
            out[static_cast<size_t>(y) * static_cast<size_t>(e) + static_cast<size_t>(x)] =
                picture.GetPixel(x * picture.width() / e, y * picture.height() / e);
    faces_[static_cast<size_t>(f)] = std::move(out);
    ++version_;
    return true;
}

bool Cubemap::SetFacePixels(int f, std::vector<Color32> pixels)
{
    // Any other pixel count would break the size rule that valid() checks.
    if (f < 0 || f >= 6 || pixels.size() != static_cast<size_t>(width_) * static_cast<size_t>(width_))
        return false;
    faces_[static_cast<size_t>(f)] = std::move(pixels);
    ++version_;
    return true;
}

} // namespace engine
