#pragma once

#include <memory>

#include "engine/render/Mesh.h"

namespace engine {

// Simple meshes made in code (test scenes, placeholders, debug shapes):
// normals, UVs and bounds set, front faces wound clockwise seen from the
// front like every mesh of ours.
class Primitives {
public:
    // A box of edge `size` around the origin, 24 vertices (flat faces).
    static std::shared_ptr<Mesh> Cube(float size = 1.0f);
    // A square in the xy plane facing −z (towards a camera looking +z).
    static std::shared_ptr<Mesh> Quad(float size = 1.0f);
    // A square in the xz plane facing up, cut into divisions × divisions cells.
    static std::shared_ptr<Mesh> Plane(float size = 10.0f, int divisions = 10);
};

} // namespace engine
