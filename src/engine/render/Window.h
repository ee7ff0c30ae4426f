#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/base/Color.h"

union SDL_Event;

namespace engine {

class GlRenderer;
class InputBackend;
class Renderer;

// The desktop window: an SDL2 window with an OpenGL 3.3 core context and
// the GL renderer drawing into it; its input backend takes keys and the
// mouse from the window's events. Off-screen it is the same window under
// SDL's "offscreen" video driver (Mesa's EGL, no display needed: CI and
// screenshots). The window is resizable: the screen size follows it.
// Main thread only.
class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Whether a display seems to be there (an X11 or Wayland display is named).
    static bool DisplayAvailable();
    // SDL_VIDEODRIVER=offscreen: draw without a display (CI, captures).
    static bool OffscreenRequested();

    enum class Mode { Windowed, Offscreen };
    // False (with the reason) when no window or no GL 3.3 context could be made.
    bool Open(const std::string& title, int width, int height, std::string* error = nullptr,
              Mode mode = Mode::Windowed);
    void Close();
    bool IsOpen() const;

    // Handles the window's events: closing asks the engine to quit,
    // minimising the window or its losing the focus sends the application to
    // the background (until it is restored and focused), resizing sets the
    // screen size, keys and the mouse go to input(); then every event goes
    // to the event handler when one is set (an SDL input backend plugs in).
    void PumpEvents();
    using EventHandler = std::function<void(const ::SDL_Event&)>;
    void SetEventHandler(EventHandler handler);

    InputBackend& input();
    Renderer& renderer();
    // The same renderer, for the GL-only calls (overlays, captures, stats).
    GlRenderer& glRenderer();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
