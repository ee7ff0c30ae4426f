#pragma once

#include <memory>
#include <string>

#include "engine/base/Color.h"

namespace engine {

class InputBackend;
class Renderer;

// The desktop window: an SDL2 window with an OpenGL context. Its renderer
// clears the window to a colour (the fog colour while fog is on, else the
// clear colour) and presents it; its input backend takes keys and the mouse
// from the window's events. Main thread only.
class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Whether a display seems to be there (an X11 or Wayland display is named).
    static bool DisplayAvailable();

    // False (with the reason) when no window could be made.
    bool Open(const std::string& title, int width, int height, std::string* error = nullptr);
    void Close();
    bool IsOpen() const;

    // Handles the window's events: closing asks the engine to quit,
    // minimising pauses the application, keys and the mouse go to input().
    void PumpEvents();

    InputBackend& input();
    Renderer& renderer();

    Color clearColor{0.08f, 0.09f, 0.12f, 1.0f};

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
