#pragma once

#include <cstdint>

namespace engine {
class Camera;
class Transform;
} // namespace engine

namespace korvan {

class WorldBuilder;

// A built course in the current scene: the theme's fog and ambient light, a
// sun, the start section (a straight street), the course builder with the
// section bake, and the course built ahead of a fixed viewpoint at the start
// (seen by a camera above and behind it, looking down the street). The game
// scene shows it until the run itself arrives; tests and benchmarks draw it
// the same way.
struct CourseStage {
    WorldBuilder* builder = nullptr;
    engine::Transform* target = nullptr;
    engine::Camera* camera = nullptr;

    // seed < 0: a fresh seed from the builder.
    static CourseStage Build(int32_t seed = -1);
};

} // namespace korvan
