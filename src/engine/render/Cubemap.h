#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

// Six square faces of one edge length, in the order +x, −x, +y, −y, +z, −z
// (the sky). Each face is a picture like a Texture's (rows from the bottom).
// Drawn only by shaders that take cube maps ("Custom/Skybox").
class Cubemap : public Texture {
public:
    enum Face { PositiveX = 0, NegativeX, PositiveY, NegativeY, PositiveZ, NegativeZ };
    // How the GPU copy stores a pixel: 24-bit RGB, or 16-bit 5-6-5 (a
    // sky on a device short of memory). The CPU faces keep whole bytes.
    enum class PixelFormat { RGB24 = 0, RGB565 = 1 };

    explicit Cubemap(int edge, Color32 fill = Color32{255, 255, 255, 255});

    int edge() const { return width_; }
    bool valid() const override;
    const std::vector<Color32>& face(int f) const { return faces_[static_cast<size_t>(f)]; }
    // Copies a picture into a face, scaled to the edge (nearest pixel) when
    // its size differs; false (face unchanged) for an invalid picture or face.
    bool SetFace(int f, const Texture& picture);
    bool SetFacePixels(int f, std::vector<Color32> pixels);
    // A new edge, every face cleared to white.
    void Resize(int edge);

    PixelFormat format = PixelFormat::RGB24;
    int bytesPerPixel() const { return format == PixelFormat::RGB565 ? 2 : 3; }
    // What the six faces take on the GPU.
    size_t byteSize() const
    {
        return size_t{6} * static_cast<size_t>(width_) * static_cast<size_t>(width_) * static_cast<size_t>(bytesPerPixel());
    }
    // The colour a 5-6-5 pixel keeps of c (each channel to its nearest
    // step, widened back to 8 bits; alpha opaque).
    static Color32 To565(Color32 c);

private:
    std::array<std::vector<Color32>, 6> faces_;
};

using CubemapRef = std::shared_ptr<Cubemap>;

} // namespace engine
