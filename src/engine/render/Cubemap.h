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

    explicit Cubemap(int edge, Color32 fill = Color32{255, 255, 255, 255});

    int edge() const { return width_; }
    bool valid() const override;
    const std::vector<Color32>& face(int f) const { return faces_[static_cast<size_t>(f)]; }
    // Copies a picture into a face, scaled to the edge (nearest pixel) when
    // its size differs; false (face unchanged) for an invalid picture or face.
    bool SetFace(int f, const Texture& picture);
    bool SetFacePixels(int f, std::vector<Color32> pixels);

private:
    std::array<std::vector<Color32>, 6> faces_;
};

using CubemapRef = std::shared_ptr<Cubemap>;

} // namespace engine
