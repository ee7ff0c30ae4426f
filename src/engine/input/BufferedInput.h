#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/input/AxisBinding.h"
#include "engine/scene/InputBackend.h"

namespace engine {

// The state of an input backend fed by events between frames (a device's
// event queue, a script): keys and buttons held and their changes since the
// last frame, the mouse, fingers with their phases, device axes, and named
// virtual axes and buttons over them. BeginFrame makes what was fed since
// the last frame this frame's state: a key pressed and released between two
// frames still reads as pressed (and released) in the next one, and a
// finger put down and lifted between two frames begins in one frame and
// ends in the next.
//
// Named buttons and axes out of the box: "Horizontal" (arrows, A/D, the
// left stick and the direction pad), "Vertical" (arrows, W/S, the left
// stick up, the direction pad), "Submit" (Return, keypad Enter, Space,
// joystick button 0) and "Cancel" (Escape, joystick button 1).
class BufferedInput : public InputBackend {
public:
    BufferedInput();

    void BeginFrame() override;

    bool GetKey(KeyCode key) const override;
    bool GetKeyDown(KeyCode key) const override;
    bool GetKeyUp(KeyCode key) const override;
    int touchCount() const override { return static_cast<int>(frameTouches_.size()); }
    Touch GetTouch(int index) const override;
    glm::vec2 mousePosition() const override { return frameMouse_; }
    glm::vec2 mouseDelta() const { return frameMouse_ - previousMouse_; }
    bool GetMouseButton(int button) const override;
    bool GetMouseButtonDown(int button) const override;
    bool GetMouseButtonUp(int button) const override;
    glm::vec2 mouseScrollDelta() const override { return frameScroll_; }
    float GetAxis(std::string_view name) const override;
    float GetAxisRaw(std::string_view name) const override;
    bool GetButton(std::string_view name) const override;
    bool GetButtonDown(std::string_view name) const override;
    bool GetButtonUp(std::string_view name) const override;
    std::vector<std::string> GetJoystickNames() const override { return joysticks_; }
    std::string systemLanguage() const override { return language_; }
    bool mousePresent() const override { return mousePresent_; }
    bool touchSupported() const override { return touchSupported_; }
    bool hasFocus() const override { return focused_; }

    // Adds or replaces a named axis; buttons are axes without a device axis.
    void SetAxisBinding(AxisBinding binding);
    const AxisBinding* FindAxisBinding(std::string_view name) const;

    // Feeding (between frames).
    void FeedKey(KeyCode key, bool down);
    void FeedMouseMove(const glm::vec2& position) { mouse_ = position; }
    void FeedMouseButton(int button, bool down);
    void FeedScroll(const glm::vec2& delta) { scroll_ += delta; }
    // Pixels, origin lower left. A finger that is not down begins with any
    // event but an end; ending an unknown finger does nothing.
    void FeedTouch(int fingerId, const glm::vec2& position, Touch::Phase phase);
    // A device axis value (-1..1; not finite reads 0).
    void FeedDeviceAxis(const std::string& name, float value);
    void SetJoystickNames(std::vector<std::string> names) { joysticks_ = std::move(names); }
    void SetSystemLanguage(std::string language) { language_ = std::move(language); }
    void SetMousePresent(bool v) { mousePresent_ = v; }
    void SetTouchSupported(bool v) { touchSupported_ = v; }
    void SetFocus(bool focused) { focused_ = focused; }
    // Releases every key, button and finger.
    void ReleaseAll();

private:
    struct Finger {
        glm::vec2 position{0.0f};
        glm::vec2 framePosition{0.0f};
        bool began = true;     // not yet reported
        bool ended = false;    // lifted, to be reported
        bool canceled = false;
        bool moved = false;
        float lastFrameTime = 0.0f;
    };
    struct AxisState {
        float smoothed = 0.0f;
    };

    float KeyPart(const AxisBinding& b) const;
    float DevicePart(const AxisBinding& b) const;

    std::set<int> held_, pressedBetween_, releasedBetween_;
    std::set<int> frameHeld_, frameDown_, frameUp_;
    glm::vec2 mouse_{0.0f}, frameMouse_{0.0f}, previousMouse_{0.0f};
    glm::vec2 scroll_{0.0f}, frameScroll_{0.0f};
    std::map<int, Finger> fingers_;
    std::vector<Touch> frameTouches_;
    std::map<std::string, float, std::less<>> deviceAxes_;
    std::map<std::string, AxisBinding, std::less<>> bindings_;
    std::map<std::string, AxisState, std::less<>> axisStates_;
    std::vector<std::string> joysticks_;
    std::string language_ = "English";
    bool mousePresent_ = true;
    bool touchSupported_ = false;
    bool focused_ = true;
    float lastFrameTime_ = 0.0f;
};

} // namespace engine
