#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/scene/InputBackend.h"

namespace engine {

// Input without a device: nothing is pressed unless a test (or a headless
// driver) sets it. State set before a frame is what that frame sees; a key
// set down shows as down in the first frame that sees it.
class NullInput final : public InputBackend {
public:
    void BeginFrame() override;

    void SetKey(KeyCode key, bool held);
    void SetMouseButton(int button, bool held);
    void SetMousePosition(const glm::vec2& p) { mousePosition_ = p; }
    void SetTouches(std::vector<Touch> touches) { touches_ = std::move(touches); }
    void SetAxis(const std::string& name, float value) { axes_[name] = value; }
    void SetJoystickNames(std::vector<std::string> names) { joysticks_ = std::move(names); }
    void SetSystemLanguage(std::string language) { language_ = std::move(language); }
    // Releases everything.
    void Clear();

    bool GetKey(KeyCode key) const override;
    bool GetKeyDown(KeyCode key) const override;
    bool GetKeyUp(KeyCode key) const override;
    int touchCount() const override { return static_cast<int>(frameTouches_.size()); }
    Touch GetTouch(int index) const override;
    glm::vec2 mousePosition() const override { return mousePosition_; }
    bool GetMouseButton(int button) const override;
    bool GetMouseButtonDown(int button) const override;
    bool GetMouseButtonUp(int button) const override;
    float GetAxis(std::string_view name) const override;
    float GetAxisRaw(std::string_view name) const override { return GetAxis(name); }
    std::vector<std::string> GetJoystickNames() const override { return joysticks_; }
    std::string systemLanguage() const override { return language_; }

private:
    std::set<int> held_;      // as set now
    std::set<int> frame_;     // as seen this frame
    std::set<int> previous_;  // as seen last frame
    std::vector<Touch> touches_;
    std::vector<Touch> frameTouches_;
    std::map<std::string, float, std::less<>> axes_;
    std::vector<std::string> joysticks_;
    glm::vec2 mousePosition_{0.0f};
    std::string language_ = "English";
};

} // namespace engine
