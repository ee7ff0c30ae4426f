#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/render/DrawBatcher.h"
#include "engine/render/RenderView.h"
#include "engine/scene/Renderer.h"

namespace engine {

class Camera;
class RenderTexture;
class Texture;
struct RenderSettings;

// The OpenGL 3.3 core renderer. Each frame it lets every active renderer
// prepare, then draws every enabled camera in depth order: clear, opaque
// draws (instanced by mesh and material), the sky, blended draws far to
// near; then the overlays (the UI) and the window is presented. The GL
// context must be current on the calling (main) thread from Init to
// Shutdown.
class GlRenderer final : public Renderer {
public:
    GlRenderer();
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Builds the shaders and buffers; false with the reason when it cannot.
    bool Init(std::string* error = nullptr);
    // Frees every GL object it made (before the context goes).
    void Shutdown();
    bool ready() const { return ready_; }

    // Shows the finished frame (the window swaps its buffers).
    void SetPresent(std::function<void()> present) { present_ = std::move(present); }
    // Colour the window is cleared to when no camera draws.
    Color clearColor{0.08f, 0.09f, 0.12f, 1.0f};

    void Render(const RenderFrame& frame) override;
    // One step of the warm-up list a call (see Renderer::WarmUp): one draw
    // a step of each program and state a session draws with (opaque, two-sided, blended, additive; with bones
    // for the riders), a triangle of a few pixels that the frame's clear
    // then wipes.
    bool WarmUp() override;
    // How many warm-up steps there are (tests).
    static int WarmUpSteps();
    // Draws one camera at once with these settings (previews, tests);
    // renderers are not prepared again.
    void RenderCamera(const Camera& camera, const RenderSettings& settings);

    // Called after every camera with the window's frame buffer bound and a
    // full-window viewport (the UI canvas draws here).
    void AddOverlay(std::function<void(int width, int height)> overlay);
    // Called after each camera's draws with its target still bound.
    void AddCameraPass(std::function<void(const RenderView&)> pass);

    // The next frame is read back before it is shown; TakeCapture gives it
    // (null when none was made since the last take).
    void RequestCapture() { captureRequested_ = true; }
    std::shared_ptr<Texture> TakeCapture() { return std::move(capture_); }

    // Runs `draw` with the render texture's frame buffer bound over its
    // whole size (the UI canvas draws into it); false when it has none.
    bool DrawInto(const RenderTexture& target, const std::function<void(int width, int height)>& draw);

    // Reads a render texture's pixels (or, for null, the window's back
    // buffer as drawn so far) into a new texture; null when it cannot.
    std::shared_ptr<Texture> Read(const RenderTexture* target);

    struct Stats {
        int cameras = 0;
        int drawCalls = 0;
        int instances = 0;  // records drawn
        int triangles = 0;
        int visibleRenderers = 0;
        int culledRenderers = 0;
        // Buffers filled and mesh copies made in the frame, and their bytes.
        int uploads = 0;
        uint64_t uploadedBytes = 0;
    };
    // Counts of the last frame (summed over its cameras).
    const Stats& stats() const { return stats_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::function<void()> present_;
    std::vector<std::function<void(int, int)>> overlays_;
    std::vector<std::function<void(const RenderView&)>> cameraPasses_;
    std::shared_ptr<Texture> capture_;
    bool captureRequested_ = false;
    bool ready_ = false;
    int warmUpStep_ = 0;
    Stats stats_;
};

} // namespace engine
