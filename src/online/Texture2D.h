#pragma once

#include <cstdint>
#include <vector>

namespace korvan {

// A decoded picture held in memory for the UI: RGBA, 8 bits a channel, rows
// from the top. Shared by every sprite made over it.
class Texture2D {
public:
    enum class WrapMode { Repeat, Clamp };

    Texture2D(int width, int height, std::vector<uint8_t> rgba, bool mipmaps)
        : width_(width), height_(height), pixels_(std::move(rgba)), mipmaps_(mipmaps)
    {
    }

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    bool mipmaps() const { return mipmaps_; }
    WrapMode wrapMode() const { return wrapMode_; }
    void SetWrapMode(WrapMode mode) { wrapMode_ = mode; }

private:
    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
    bool mipmaps_;
    WrapMode wrapMode_ = WrapMode::Repeat;
};

} // namespace korvan
