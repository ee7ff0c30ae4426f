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

namespace korvan {

// Lets every screen be driven by a game controller or a TV remote as well
// as by touch. Every frame it finds the device in use (from the reported
// joystick names and from which device's keys or sticks move), keeps that
// device's tables of nine logical buttons and six logical axes, and answers
// queries by logical name. With no device in use the phone table is current:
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

    // The current tables.
    engine::KeyCode GetKeyCodeFromButton(Button button) const;
    std::optional<std::string> GetAxisNameFromMapping(Axis axis) const;
    bool GetAxisInversion(Axis axis) const;
    static bool DirectionPadIsButtons(const KeyTable& keys);

    const std::optional<std::string>& currentDeviceName() const { return currentDeviceName_; }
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
    bool DirectionDown(ZindleSecretCodeInput direction) const;

    CustomDirectionLogic axisLogic1_;
    CustomDirectionLogic axisLogic2_;
    std::optional<InversionTable> currentAxisInversionMapping_;
    std::optional<KeyTable> currentKeyMapping_ = keyMappingsAndroid;
    std::optional<AxisTable> currentAxisMapping_;
    std::optional<std::string> currentDeviceName_;
    std::vector<InputDevice> mInputDevices_;
    std::map<std::string, InputDevice> previousDevices_;
};

} // namespace korvan
