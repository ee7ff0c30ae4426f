#pragma once

#include <cstdint>

namespace engine {

struct RenderSettings;
class Scene;

// What the frame loop hands the renderer once per frame.
struct RenderFrame {
    const Scene* activeScene = nullptr;
    const Scene* persistentScene = nullptr;
    const RenderSettings* settings = nullptr;
    uint64_t frameCount = 0;
};

// The rendering seam: the frame loop calls Render after the late hooks and
// main-thread callbacks. Implementations draw the scenes' renderers
// (cameras, meshes) with the render settings; the null renderer draws nothing.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void Render(const RenderFrame& frame) = 0;
    // Builds the next part of what the driver would otherwise build on the
    // first draw that needs it (shader variants of the usual draw states),
    // so that the first frames of play do not stall;
    // called once a frame while the splash shows. Whether any is left.
    virtual bool WarmUp() { return false; }
};

} // namespace engine
