#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/scene/KeyCode.h"
#include "engine/scene/Touch.h"

namespace engine {

// The input seam: the platform's keys, mouse, touches, joystick axes and
// names, as of the current frame. The frame loop calls BeginFrame at the
// start of every frame; "down" and "up" mean "changed since the last frame".
// Engine::SetInput installs an implementation; the default is a NullInput.
class InputBackend {
public:
    virtual ~InputBackend() = default;
    virtual void BeginFrame() {}

    virtual bool GetKey(KeyCode key) const = 0;
    virtual bool GetKeyDown(KeyCode key) const = 0;
    virtual bool GetKeyUp(KeyCode key) const = 0;

    virtual int touchCount() const = 0;
    virtual Touch GetTouch(int index) const = 0;

    virtual glm::vec2 mousePosition() const = 0;
    virtual bool GetMouseButton(int button) const = 0;
    virtual bool GetMouseButtonDown(int button) const = 0;
    virtual bool GetMouseButtonUp(int button) const = 0;

    // Named axes (joystick axes, virtual axes): smoothed and raw, -1..1.
    virtual float GetAxis(std::string_view name) const = 0;
    virtual float GetAxisRaw(std::string_view name) const = 0;
    virtual std::vector<std::string> GetJoystickNames() const = 0;
    // Named virtual buttons ("Submit", "Cancel", and the keys of each named
    // axis): held, and pressed or released this frame.
    virtual bool GetButton(std::string_view name) const { (void)name; return false; }
    virtual bool GetButtonDown(std::string_view name) const { (void)name; return false; }
    virtual bool GetButtonUp(std::string_view name) const { (void)name; return false; }
    // Whether a mouse and a touch screen are there, and the mouse wheel's
    // movement this frame.
    virtual bool mousePresent() const { return true; }
    virtual bool touchSupported() const { return false; }
    virtual glm::vec2 mouseScrollDelta() const { return glm::vec2(0.0f); }
    // Whether the application's window has the input focus.
    virtual bool hasFocus() const { return true; }

    // The device's system language as a name ("English", "German"...).
    virtual std::string systemLanguage() const { return "English"; }
};

} // namespace engine
