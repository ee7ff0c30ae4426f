#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/scene/KeyCode.h"
#include "engine/scene/Ref.h"
#include "engine/ui/PointerInputModule.h"

namespace korvan {

// The UI input module of phones, tablets and TV devices: touches, the mouse,
// and two axis pairs (stick and direction pad) with vertical inversion, a
// replaceable direction function per pair, a dead zone, direction keys and
// a submit key code. The gamepad service sets these for the device in use.
// A touch or mouse release clears the selection.
class ZindleStandaloneInputModule : public engine::PointerInputModule {
public:
    enum class InputMode { Mouse = 0, Buttons = 1 };
    using CustomDirectionLogic = std::function<glm::vec2(glm::vec2)>;
    // Indexed by the gamepad's logical buttons (UP, DOWN, LEFT, RIGHT are used).
    using NavigationPad = std::array<engine::KeyCode, 9>;

    static constexpr float DEADZONE_DEFAULT = 0.25f;
    static constexpr float MOVE_DEADZONE = 0.6f;

    static void RegisterFields(engine::ComponentFields<ZindleStandaloneInputModule>& f);

    std::string horizontalAxis = "Horizontal";
    std::string horizontalAxis2;
    std::string verticalAxis = "Vertical";
    std::string verticalAxis2;
    bool verticalAxisInvert = false;
    bool verticalAxis2Invert = false;
    std::optional<NavigationPad> navigationPad;
    CustomDirectionLogic axis1Logic;
    CustomDirectionLogic axis2Logic;
    // Empty switches submit to the key code.
    std::string submitButton = "Submit";
    engine::KeyCode submitButtonKC = engine::KeyCode::None;
    std::string cancelButton = "Cancel";
    float inputActionsPerSecond = 10.0f;
    float repeatDelay = 0.5f;
    bool forceModuleActive = false;
    float dragThresholdScaleDpi = 160.0f;
    // Absolute axis values below it read 0.
    float deadZone = DEADZONE_DEFAULT;

    InputMode inputMode() const { return InputMode::Mouse; }
    bool mouseDisabled() const { return bMouseDisabled_; }
    // The object under the mouse pointer.
    engine::GameObject* focusedObject() const { return focused_.Get(); }

    void Process() override;
    bool IsModuleSupported() const override;
    bool ShouldActivateModule() const override;
    void ActivateModule() override;
    void DeactivateModule() override;
    void UpdateModule() override {}
    virtual bool ForceAutoSelect() const { return false; }
    // True on desktop systems: events are dropped while the window has no focus.
    static bool ShouldIgnoreEventsOnNoFocus();

    void DisableMouse();
    void EnableMouse() { bMouseDisabled_ = false; }
    // The mouse's pointer records exit what they entered and are dropped.
    void DeselectMouse();
    // A select event to the selected object (drawn highlighted).
    void HighlightSelected();

    glm::vec2 GetRawMoveVector() const;
    void Start() override;

private:
    float ReadAxis(const std::string& name) const;
    bool SendMoveEventToSelectedObject();
    bool SendSubmitEventToSelectedObject();
    bool ProcessTouchEvents();
    void ProcessMouseEvent(int mouseId);

    float prevActionTime_ = 0.0f;
    glm::vec2 lastMoveVector_{0.0f};
    int consecutiveMoveCount_ = 0;
    engine::Ref<engine::GameObject> focused_;
    struct LastTap {
        engine::Ref<engine::GameObject> lastPress;
        float clickTime = 0.0f;
        int clickCount = 0;
    };
    std::map<int, LastTap> lastTaps_;
    bool bMouseDisabled_ = false;
};

} // namespace korvan
