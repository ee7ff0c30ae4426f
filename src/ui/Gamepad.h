#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/KeyCode.h"
#include "engine/scene/Ref.h"
#include "ui/SnapshotEvent.h"

namespace engine {
class Button;
class GameObject;
} // namespace engine

namespace korvan {

class ZindleStandaloneInputModule;

// Lets every screen be driven by a game controller or a TV remote as well
// as by touch. Every frame it finds the device in use (from the reported
// joystick names and from which device's keys or sticks move), keeps that
// device's tables of nine logical buttons and six logical axes, and answers
// queries by logical name. While a device is in use it also drives the
// standalone input module (axis names, inversion, direction keys, submit
// key, mouse off) and keeps a usable button selected; screens and popups
// name the button navigation starts from (popups push and pop it). With no device in use the phone table is current:
// Escape (the back key) is BACK and Menu is MENU.
class Gamepad : public engine::Component {
public:
    enum Button { UP = 0, DOWN = 1, LEFT = 2, RIGHT = 3, ACTION = 4, BACK = 5, CAMERA = 6, MENU = 7, SCREENSHOT = 8, BUTTON_COUNT = 9 };
    enum Axis { L_JOYSTICK_X = 0, L_JOYSTICK_Y = 1, R_JOYSTICK_X = 2, R_JOYSTICK_Y = 3, D_PAD_X = 4, D_PAD_Y = 5, AXIS_COUNT = 6 };
    enum class ZindleSecretCodeInput { UP = 0, DOWN = 1, LEFT = 2, RIGHT = 3 };

    static constexpr float GAMEPAD_POLL_TIME = 1.0f;
    // Marks an unbound button (no listed device sends it).
    static constexpr engine::KeyCode BUTTON_NOT_BOUND = static_cast<engine::KeyCode>(316);

    using KeyTable = std::array<engine::KeyCode, BUTTON_COUNT>;
    using AxisTable = std::array<std::string, AXIS_COUNT>;
    using InversionTable = std::array<bool, 3>;
    // A replaceable direction function for one axis pair.
    using CustomDirectionLogic = std::function<glm::vec2(glm::vec2)>;

    // One detected device.
    struct InputDevice {
        std::string name;
        std::optional<AxisTable> axisMapping;
        std::optional<InversionTable> axisInversionMapping;
        std::optional<KeyTable> keyMapping;
        CustomDirectionLogic axisLogic1;
        CustomDirectionLogic axisLogic2;
    };

    static const KeyTable keyMappingsAndroid;
    static const KeyTable keyMappingsAndroidRemote;
    static const KeyTable keyMappingsAndroidController;
    static const AxisTable axisMappingsAndroidController;
    static const InversionTable axisInversionMappingsAndroidController;

    static Gamepad* instance;
    static bool bAlreadyDisabledInputModule;
    static bool bListenForZindleSecretCode;
    static SnapshotEvent<> OnZindleSecretCodeCode;
    // Whether the device is a TV (Global::UsingAndroidTV unless replaced).
    static std::function<bool()> usingTV;

    // Adds the service to the global object.
    static Gamepad* Create();

    static bool UsingGamepad();
    static bool GetButton(Button button);
    static bool GetButtonDown(Button button);
    static bool GetButtonUp(Button button);
    // -1..1; vertical axes read positive upwards.
    static float GetAxis(Axis axis);

    // The button gamepad navigation starts from; selected at once while a
    // device is in use.
    static void SetFirstButtonForNavigation(engine::Button* button);
    static void PushFirstButtonForNavigation(engine::Button* button);
    // An empty stack gives no first button.
    static void PopFirstButtonForNavigation();
    static engine::Button* GetFirstButtonForNavigation();
    static engine::GameObject* GetCurrentlySelected();
    // Selects the button only while a device is in use.
    static void SetCurrentlySelected(engine::Button* button);
    // Explicit left and right navigation between the active buttons, by
    // their world x positions (one per distinct x).
    static void LinkButtonsHorizontally(const std::vector<engine::Button*>& buttons);

    // The current tables.
    engine::KeyCode GetKeyCodeFromButton(Button button) const;
    std::optional<std::string> GetAxisNameFromMapping(Axis axis) const;
    bool GetAxisInversion(Axis axis) const;
    static bool DirectionPadIsButtons(const KeyTable& keys);

    const std::optional<std::string>& currentDeviceName() const { return currentDeviceName_; }
    ZindleStandaloneInputModule* inputModule() const;
    bool bHighlightSelected = false;
    float nextGamepadCheck = 0.0f;
    const std::vector<InputDevice>& inputDevices() const { return mInputDevices_; }

    // The eight steps of the hidden direction sequence.
    std::array<ZindleSecretCodeInput, 8> ZindleSecretCodeInputArray{
        ZindleSecretCodeInput::UP,   ZindleSecretCodeInput::UP,    ZindleSecretCodeInput::DOWN,
        ZindleSecretCodeInput::DOWN, ZindleSecretCodeInput::LEFT,  ZindleSecretCodeInput::RIGHT,
        ZindleSecretCodeInput::LEFT, ZindleSecretCodeInput::RIGHT,
    };
    int ZindleSecretCodeInputArrayNum = 0;
    bool bBlockZindleSecretCodeInput = false;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // One frame's scan (Update runs it).
    void Scan();

private:
    static InputDevice ClearMappings();
    static void MapRemote(InputDevice& device);
    static void MapController(InputDevice& device);
    void SwitchToDevice(const InputDevice& device);
    void ClearDevice();
    void ListenForZindleSecretCode();
    void DisableInputModule(bool forced);
    void DriveInputModule(const std::optional<std::string>& previousName);
    void SetFirstButton(engine::Button* button);
    static bool Usable(const engine::Button* button);
    bool DirectionDown(ZindleSecretCodeInput direction) const;

    CustomDirectionLogic axisLogic1_;
    CustomDirectionLogic axisLogic2_;
    std::optional<InversionTable> currentAxisInversionMapping_;
    std::optional<KeyTable> currentKeyMapping_ = keyMappingsAndroid;
    std::optional<AxisTable> currentAxisMapping_;
    std::optional<std::string> currentDeviceName_;
    std::vector<InputDevice> mInputDevices_;
    std::map<std::string, InputDevice> previousDevices_;
    engine::Ref<ZindleStandaloneInputModule> inputModule_;
    std::vector<engine::Ref<engine::Button>> firstSelectedButtonForNavigationStack_;
    engine::Ref<engine::Button> firstSelectedButtonForNavigation_;
};

} // namespace korvan
