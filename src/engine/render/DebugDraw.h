#pragma once

#include <cstddef>

#include <glm/vec3.hpp>

#include "engine/base/Bounds.h"
#include "engine/base/Color.h"

namespace engine {

class GlRenderer;

// Debug drawing of lines and boxes over the scene, seen by every camera,
// for `duration` seconds of game time (0: this frame only). Only debug
// builds draw: in release builds (NDEBUG) every call is dropped at once.
class DebugDraw {
public:
    static constexpr bool kEnabled =
#ifdef NDEBUG
        false;
#else
        true;
#endif

    static void Line(const glm::vec3& from, const glm::vec3& to, const Color& color = Color::White(),
                     float duration = 0.0f, bool depthTest = true);
    // The box's twelve edges.
    static void Box(const Bounds& box, const Color& color = Color::White(), float duration = 0.0f,
                    bool depthTest = true);
    // Lines waiting to be drawn (including those of this frame).
    static size_t lineCount();
    static void Clear();

    // Draws the lines in every camera of the renderer, after its scene.
    static void AttachTo(GlRenderer& renderer);
    // Frees the GL objects (with the context current).
    static void ReleaseGpu();
};

} // namespace engine
