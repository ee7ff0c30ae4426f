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
// (seen by a camera above and behind it, looking down the street). Tests and
// benchmarks draw it this way; the game scene's run asks for the stage
// without the build and starts the build itself in the run's set-up, once
// the replay mode is chosen (the sections placed then ask the replay for
// their traffic).
struct CourseStage {
    WorldBuilder* builder = nullptr;
    engine::Transform* target = nullptr;
    engine::Camera* camera = nullptr;

    // seed < 0: a fresh seed from the builder. Without `startBuild` only the
    // start section stands; the caller's StartBuild adds the rest. Without
    // `poolOnAwake` the builder leaves its section pool to the caller's
    // PoolSectionsAsync.
    static CourseStage Build(int32_t seed = -1, bool startBuild = true, bool poolOnAwake = true);
};

} // namespace korvan
