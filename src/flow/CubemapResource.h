#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "engine/render/Cubemap.h"
#include "engine/scene/Task.h"

namespace korvan {

// Loads a cube map from six packaged pictures "<path><face>" (the face
// names of FACE_NAMES, .png or .jpg), in the order +x, −x, +y, −y, +z, −z.
//
// A shrunk load (a device short of memory) makes a cube of half the edge
// with 16-bit 5-6-5 pixels, each face taken from the picture's second mip
// level (half its size, each pixel the mean of a 2 × 2 block), so the sky
// keeps a quarter of the pixels at two thirds of the bytes each.
class CubemapResource {
public:
    static constexpr const char* FACE_NAMES[6] = {"Right", "Left", "Up", "Down", "Front", "Back"};
    // Receives the finished cube map; nullptr when a face was missing or
    // did not decode (logged), so the caller can stand in a plain sky.
    using OnLoaded = std::function<void(std::shared_ptr<engine::Cubemap>)>;

    // The edge a load of `size` makes.
    static int EdgeFor(int size, bool shrink) { return shrink ? std::max(1, size / 2) : std::max(1, size); }

    // Fills `existing` when given (its pixels are overwritten, its edge and
    // format set as the load asks), else a new cube. With `loadAsync` the
    // faces are read one a frame by a task on a host that outlives scene
    // loads; without, the whole load (and onLoaded) happens in this call.
    static void LoadFromResources(std::string path, int size, bool shrink, std::shared_ptr<engine::Cubemap> existing,
                                  bool loadAsync, OnLoaded onLoaded);

    // The picture's second mip level: half the size (at least 1 × 1), each
    // pixel the mean of the 2 × 2 block it covers (an odd last row or
    // column is left out, as a box-filtered mip chain does).
    static std::shared_ptr<engine::Texture> MipLevel1(const engine::Texture& picture);

private:
    struct Job;
    static bool LoadFace(Job& job, int f);
    static engine::Task Run(std::shared_ptr<Job> job);
};

} // namespace korvan
