/*
 * Scan runs once per Update: it looks for the input module, rebuilds the device list, lets pressed
 * keys or moved axes choose the current device, falls back to the phone table, then configures or
 * resets the module. SwitchToDevice and ClearDevice set the current tables, which the static
 * queries read through instance, answering false or zero when there is none. The order inside Scan
 * matters, because the module is driven from the device chosen in that same frame. The
 * first-button methods leave a request in bHighlightSelected, which DriveInputModule completes
 * once the button is usable.
 */
#include "ui/Gamepad.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/Global.h"
#include "engine/input/Input.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "ui/ZindleStandaloneInputModule.h"
#include "core/ZindleString.h"

namespace korvan {

using engine::KeyCode;

namespace {

constexpr KeyCode NB = Gamepad::BUTTON_NOT_BOUND;

const char* const REMOTE_NAMES[] = {"Google Nexus Player Remote", "Android TV Remote", "Amazon Fire TV Remote"};

std::string Lower(std::string_view text)
{
    std::string out(text);
    // The cast is required: std::tolower is undefined for negative values other than EOF, which
    // non-ASCII bytes give where char is signed.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsRemoteName(const std::string& lowerName)
{
    for (const char* remote : REMOTE_NAMES) {
        if (lowerName.find(Lower(remote)) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

// Key tables are indexed by Button, so entries run UP, DOWN, LEFT, RIGHT, ACTION, BACK, CAMERA,
// MENU, SCREENSHOT; reordering the enum means reordering all three.
const Gamepad::KeyTable Gamepad::keyMappingsAndroid{NB, NB, NB, NB, NB, KeyCode::Escape, NB, KeyCode::Menu, NB};
const Gamepad::KeyTable Gamepad::keyMappingsAndroidRemote{
    KeyCode::UpArrow, KeyCode::DownArrow, KeyCode::LeftArrow, KeyCode::RightArrow, KeyCode::KeypadEnter,
    KeyCode::Escape,  NB,                 KeyCode::Menu,      NB};
const Gamepad::KeyTable Gamepad::keyMappingsAndroidController{
    NB, NB, NB, NB, KeyCode::JoystickButton0, KeyCode::JoystickButton1, KeyCode::JoystickButton3, KeyCode::Menu,
    KeyCode::JoystickButton2};
const Gamepad::AxisTable Gamepad::axisMappingsAndroidController{"X axis",   "Y axis",   "3rd axis",
                                                                "4th axis", "5th axis", "6th axis"};
const Gamepad::InversionTable Gamepad::axisInversionMappingsAndroidController{true, true, true};

Gamepad* Gamepad::instance = nullptr;
bool Gamepad::bAlreadyDisabledInputModule = false;
bool Gamepad::bListenForZindleSecretCode = false;
SnapshotEvent<> Gamepad::OnZindleSecretCodeCode;
std::function<bool()> Gamepad::usingTV = [] { return Global::UsingAndroidTV(); };

Gamepad* Gamepad::Create()
{
    Global* global = Global::instance();
    if (!global)
        return nullptr;
    instance = global->gameObject()->AddComponent<Gamepad>();
    return instance;
}

void Gamepad::Awake()
{
    if (!instance)
        instance = this;
}

void Gamepad::OnDestroy()
{
    // A component that is not the current instance must not clear the pointer to the one that is.
    if (instance == this)
        instance = nullptr;
}

bool Gamepad::UsingGamepad()
{
    return instance && instance->currentDeviceName_.has_value();
}

bool Gamepad::GetButton(Button button)
{
    if (!instance || !instance->currentKeyMapping_)
        return false;
    KeyCode key = (*instance->currentKeyMapping_)[button];
    return key != BUTTON_NOT_BOUND && engine::Input::GetKey(key);
}

bool Gamepad::GetButtonDown(Button button)
{
    if (!instance || !instance->currentKeyMapping_)
        return false;
    KeyCode key = (*instance->currentKeyMapping_)[button];
    return key != BUTTON_NOT_BOUND && engine::Input::GetKeyDown(key);
}

bool Gamepad::GetButtonUp(Button button)
{
    if (!instance || !instance->currentKeyMapping_)
        return false;
    KeyCode key = (*instance->currentKeyMapping_)[button];
    return key != BUTTON_NOT_BOUND && engine::Input::GetKeyUp(key);
}

float Gamepad::GetAxis(Axis axis)
{
    if (!instance)
        return 0.0f;
    if (instance->currentAxisMapping_) {
        // An inverted axis is negated here, so a raw -0.8 on the left stick's Y comes back as 0.8
        // with the controller tables.
        float value = engine::Input::GetAxis((*instance->currentAxisMapping_)[axis]);
        return instance->GetAxisInversion(axis) ? -value : value;
    }
    // Without an axis table the D-pad is built from its buttons: LEFT gives -1, RIGHT gives 1, and
    // both together cancel to 0. The sticks read 0.
    if (axis == D_PAD_X)
        return (GetButton(LEFT) ? -1.0f : 0.0f) + (GetButton(RIGHT) ? 1.0f : 0.0f);
    if (axis == D_PAD_Y) {
        float value = (GetButton(DOWN) ? -1.0f : 0.0f) + (GetButton(UP) ? 1.0f : 0.0f);
        return instance->GetAxisInversion(D_PAD_Y) ? -value : value;
    }
    return 0.0f;
}

engine::KeyCode Gamepad::GetKeyCodeFromButton(Button button) const
{
    return currentKeyMapping_ ? (*currentKeyMapping_)[button] : BUTTON_NOT_BOUND;
}

std::optional<std::string> Gamepad::GetAxisNameFromMapping(Axis axis) const
{
    if (!currentAxisMapping_)
        return std::nullopt;
    return (*currentAxisMapping_)[axis];
}

bool Gamepad::GetAxisInversion(Axis axis) const
{
    if (!currentAxisInversionMapping_)
        return false;
    switch (axis) {
    case L_JOYSTICK_Y:
        return (*currentAxisInversionMapping_)[0];
    case R_JOYSTICK_Y:
        return (*currentAxisInversionMapping_)[1];
    case D_PAD_Y:
        return (*currentAxisInversionMapping_)[2];
    default:
        return false;
    }
}

// One unbound direction is enough to give false, so the controller and phone tables, which bind
// none of the four, fail and the remote table passes.
bool Gamepad::DirectionPadIsButtons(const KeyTable& keys)
{
    return keys[UP] != BUTTON_NOT_BOUND && keys[DOWN] != BUTTON_NOT_BOUND && keys[LEFT] != BUTTON_NOT_BOUND &&
           keys[RIGHT] != BUTTON_NOT_BOUND;
}

Gamepad::InputDevice Gamepad::ClearMappings()
{
    return InputDevice{};
}

void Gamepad::MapRemote(InputDevice& device)
{
    device.keyMapping = keyMappingsAndroidRemote;
}

void Gamepad::MapController(InputDevice& device)
{
    device.axisMapping = axisMappingsAndroidController;
    device.keyMapping = keyMappingsAndroidController;
    device.axisInversionMapping = axisInversionMappingsAndroidController;
}

void Gamepad::SwitchToDevice(const InputDevice& device)
{
    currentDeviceName_ = device.name;
    currentAxisMapping_ = device.axisMapping;
    currentKeyMapping_ = device.keyMapping;
    currentAxisInversionMapping_ = device.axisInversionMapping;
    axisLogic1_ = device.axisLogic1;
    axisLogic2_ = device.axisLogic2;
    // Re-arms DisableInputModule, so the next return to the phone resets the module instead of
    // being skipped.
    bAlreadyDisabledInputModule = false;
}

void Gamepad::ClearDevice()
{
    currentDeviceName_.reset();
    currentAxisMapping_.reset();
    currentAxisInversionMapping_.reset();
    axisLogic1_ = nullptr;
    axisLogic2_ = nullptr;
    // A key table remains, unlike the axis tables, so BACK and MENU still answer on a phone.
    currentKeyMapping_ = keyMappingsAndroid;
}

void Gamepad::Update()
{
    Scan();
}

void Gamepad::Scan()
{
    // Module search, at least 2 s of real time apart while none is known.
    std::optional<std::string> previousName = inputModule_ ? currentDeviceName_ : std::nullopt;
    // previousName was taken before this search, so it is empty in the frame that finds the
    // module, which makes DriveInputModule configure the new module even if the device is
    // unchanged.
    if (!inputModule_) {
        if (engine::EventSystem* es = engine::EventSystem::current()) {
            float now = engine::Time::UnscaledTime();
            // The stored time already lies one second ahead and another second is added here: a
            // search at 5.0 stores 6.0, and the next needs a time above 7.0.
            if (now > nextGamepadCheck + GAMEPAD_POLL_TIME) {
                nextGamepadCheck = now + GAMEPAD_POLL_TIME;
                inputModule_ = es->gameObject()->GetComponent<ZindleStandaloneInputModule>();
                // Forced, because bAlreadyDisabledInputModule is static and may still be set from
                // an earlier module.
                if (inputModule_)
                    DisableInputModule(true);
            }
        }
    }

    // Device list.
    mInputDevices_.clear();
    if (usingTV && usingTV()) {
        InputDevice remote = ClearMappings();
        remote.name = "remote";
        MapRemote(remote);
        mInputDevices_.push_back(std::move(remote));
    }
    for (const std::string& raw : engine::Input::GetJoystickNames()) {
        if (raw.empty())
            continue;
        // Devices are cached under the raw reported name, so lowering and classifying happen once
        // per distinct name.
        auto found = previousDevices_.find(raw);
        if (found == previousDevices_.end()) {
            InputDevice device = ClearMappings();
            device.name = Lower(raw);
            if (IsRemoteName(device.name))
                MapRemote(device);
            else
                MapController(device);
            found = previousDevices_.emplace(raw, std::move(device)).first;
        }
        mInputDevices_.push_back(found->second);
    }

    // Device switch: a later device in the list overrides an earlier one.
    for (const InputDevice& device : mInputDevices_) {
        // One pressed key is enough. A device with no input changes nothing, so the last one used
        // stays current while idle.
        if (device.keyMapping) {
            for (KeyCode key : *device.keyMapping) {
                if (key != BUTTON_NOT_BOUND && engine::Input::GetKey(key)) {
                    SwitchToDevice(device);
                    break;
                }
            }
        }
        if (device.axisMapping) {
            for (const std::string& name : *device.axisMapping) {
                // The threshold keeps small stick movements from switching devices; a reading of
                // exactly 0.5 does not count.
                if (!name.empty() && std::fabs(engine::Input::GetAxis(name)) > 0.5f) {
                    SwitchToDevice(device);
                    break;
                }
            }
        }
    }

    // Fall back to the phone.
    if (engine::Input::touchCount() > 0 || !currentDeviceName_ || engine::Input::GetKey(KeyCode::Escape))
        ClearDevice();

    // Runs after the fallback, so a touch in this frame already counts as no device. Escape clears
    // the device too, yet BACK still answers because the phone table also binds it.
    if (currentDeviceName_ && inputModule_)
        DriveInputModule(previousName);
    else if (inputModule_)
        DisableInputModule(false);

    if (bListenForZindleSecretCode)
        ListenForZindleSecretCode();
}

ZindleStandaloneInputModule* Gamepad::inputModule() const
{
    return inputModule_.Get();
}

bool Gamepad::Usable(const engine::Button* button)
{
    return button && button->IsInteractable() && button->isActiveAndEnabled();
}

// Requires a current module and device name, as Scan checks; both are dereferenced without a test.
void Gamepad::DriveInputModule(const std::optional<std::string>& previousName)
{
    ZindleStandaloneInputModule* module = inputModule_.Get();
    engine::EventSystem* es = engine::EventSystem::current();
    engine::Button* first = firstSelectedButtonForNavigation_.Get();
    if (!module->enabled()) {
        module->SetEnabled(true);
        if (first && es) {
            es->SetSelectedGameObject(first->gameObject());
            module->HighlightSelected();
        }
    }
    module->DisableMouse();

    // Selection repair.
    engine::GameObject* selected = es ? es->currentSelectedGameObject() : nullptr;
    engine::Button* selectedButton = selected ? selected->GetComponent<engine::Button>() : nullptr;
    bool broken = !selected || !selectedButton || !selected->activeInHierarchy() || !selectedButton->IsInteractable() ||
                  !selectedButton->isActiveAndEnabled();
    // The highlight request is cleared only when the button is really selected, so one that is
    // still inactive or not interactable is tried again each frame. A working selection with no
    // request is left alone.
    if ((broken || bHighlightSelected) && Usable(first) && es) {
        es->SetSelectedGameObject(first->gameObject());
        module->HighlightSelected();
        bHighlightSelected = false;
    }

    // A new device configures the module.
    bool changed = !previousName || !ZindleString::Compare(*previousName, *currentDeviceName_);
    if (!changed)
        return;
    if (currentAxisMapping_) {
        module->horizontalAxis = (*currentAxisMapping_)[L_JOYSTICK_X];
        module->verticalAxis = (*currentAxisMapping_)[L_JOYSTICK_Y];
        module->horizontalAxis2 = (*currentAxisMapping_)[D_PAD_X];
        module->verticalAxis2 = (*currentAxisMapping_)[D_PAD_Y];
    }
    module->verticalAxisInvert = currentAxisInversionMapping_ ? (*currentAxisInversionMapping_)[0] : false;
    module->verticalAxis2Invert = currentAxisInversionMapping_ ? (*currentAxisInversionMapping_)[2] : false;
    // Four bound directions, as on the remote, hand the module the key table; for the controller,
    // which has axis names instead, it is reset.
    if (currentKeyMapping_ && DirectionPadIsButtons(*currentKeyMapping_))
        module->navigationPad = *currentKeyMapping_;
    else
        module->navigationPad.reset();
    module->axis1Logic = axisLogic1_;
    module->axis2Logic = axisLogic2_;
    // The named submit button is emptied when a key code takes its place; a table without ACTION
    // leaves both as they were.
    if (currentKeyMapping_ && (*currentKeyMapping_)[ACTION] != BUTTON_NOT_BOUND) {
        module->submitButton.clear();
        module->submitButtonKC = (*currentKeyMapping_)[ACTION];
    }
}

void Gamepad::DisableInputModule(bool forced)
{
    // Without this guard the reset and the deselect event would repeat every frame spent on the
    // phone.
    if (bAlreadyDisabledInputModule && !forced)
        return;
    bAlreadyDisabledInputModule = true;
    ZindleStandaloneInputModule* module = inputModule_.Get();
    if (!module)
        return;
    module->horizontalAxis.clear();
    module->verticalAxis.clear();
    module->horizontalAxis2.clear();
    module->verticalAxis2.clear();
    module->verticalAxisInvert = false;
    module->verticalAxis2Invert = false;
    module->navigationPad.reset();
    module->axis1Logic = nullptr;
    module->axis2Logic = nullptr;
    module->deadZone = ZindleStandaloneInputModule::DEADZONE_DEFAULT;
    engine::EventSystem* es = engine::EventSystem::current();
    if (engine::GameObject* selected = es ? es->currentSelectedGameObject() : nullptr) {
        engine::BaseEventData data(es);
        engine::ExecuteEvents::Execute<engine::IDeselectHandler>(selected, data);
        module->DisableMouse();
    }
}

void Gamepad::SetFirstButton(engine::Button* button)
{
    firstSelectedButtonForNavigation_ = button;
    // Stays set when no device is in use, so DriveInputModule can select the button once a
    // controller or remote takes over.
    bHighlightSelected = true;
    if (currentDeviceName_ && button) {
        if (engine::EventSystem* es = engine::EventSystem::current())
            es->SetSelectedGameObject(button->gameObject());
    }
}

void Gamepad::SetFirstButtonForNavigation(engine::Button* button)
{
    if (instance)
        instance->SetFirstButton(button);
}

void Gamepad::PushFirstButtonForNavigation(engine::Button* button)
{
    if (!instance)
        return;
    instance->firstSelectedButtonForNavigationStack_.push_back(instance->firstSelectedButtonForNavigation_);
    instance->SetFirstButton(button);
}

void Gamepad::PopFirstButtonForNavigation()
{
    if (!instance)
        return;
    auto& stack = instance->firstSelectedButtonForNavigationStack_;
    engine::Ref<engine::Button> top;
    if (!stack.empty()) {
        top = stack.back();
        stack.pop_back();
    }
    instance->SetFirstButton(top.Get());
}

engine::Button* Gamepad::GetFirstButtonForNavigation()
{
    return instance ? instance->firstSelectedButtonForNavigation_.Get() : nullptr;
}

engine::GameObject* Gamepad::GetCurrentlySelected()
{
    engine::EventSystem* es = engine::EventSystem::current();
    return es ? es->currentSelectedGameObject() : nullptr;
}

void Gamepad::SetCurrentlySelected(engine::Button* button)
{
    if (!UsingGamepad() || !button)
        return;
    if (engine::EventSystem* es = engine::EventSystem::current())
        es->SetSelectedGameObject(button->gameObject());
}

void Gamepad::LinkButtonsHorizontally(const std::vector<engine::Button*>& buttons)
{
    // The map sorts by x, whatever the order passed in: buttons at 300, 100 and 200 are linked 100
    // to 200 to 300.
    std::map<float, engine::Button*> byX;
    for (engine::Button* button : buttons) {
        if (!button || !button->gameObject()->activeInHierarchy())
            continue;
        byX.emplace(button->transform()->position().x, button); // an equal x is left out
    }
    std::vector<engine::Button*> ordered;
    std::vector<engine::Navigation> navs;
    for (auto& [x, button] : byX) {
        ordered.push_back(button);
        // Starts from the button's own navigation, so its up and down links survive, as do the
        // outer links of the two end buttons.
        engine::Navigation nav = button->navigation();
        nav.mode = engine::Navigation::Mode::Explicit;
        navs.push_back(nav);
    }
    for (size_t i = 0; i + 1 < ordered.size(); ++i) {
        navs[i].selectOnRight = ordered[i + 1];
        navs[i + 1].selectOnLeft = ordered[i];
    }
    // Applied last, because a middle button gets its left and right links in two different passes.
    for (size_t i = 0; i < ordered.size(); ++i)
        ordered[i]->SetNavigation(navs[i]);
}

// Either the left stick or the D-pad will do, past half travel; up is positive because GetAxis has
// already applied the inversion.
bool Gamepad::DirectionDown(ZindleSecretCodeInput direction) const
{
    switch (direction) {
    case ZindleSecretCodeInput::UP:
        return GetAxis(L_JOYSTICK_Y) > 0.5f || GetAxis(D_PAD_Y) > 0.5f;
    case ZindleSecretCodeInput::DOWN:
        return GetAxis(L_JOYSTICK_Y) < -0.5f || GetAxis(D_PAD_Y) < -0.5f;
    case ZindleSecretCodeInput::LEFT:
        return GetAxis(L_JOYSTICK_X) < -0.5f || GetAxis(D_PAD_X) < -0.5f;
    default:
        return GetAxis(L_JOYSTICK_X) > 0.5f || GetAxis(D_PAD_X) > 0.5f;
    }
}

// A step counts on release, not on press: holding the expected direction sets the block flag and
// letting go advances the index, so the two opening UPs need a release between them. There is no
// time limit.
void Gamepad::ListenForZindleSecretCode()
{
    ZindleSecretCodeInput expected = ZindleSecretCodeInputArray[static_cast<size_t>(ZindleSecretCodeInputArrayNum)];
    if (DirectionDown(expected)) {
        bBlockZindleSecretCodeInput = true;
        return;
    }
    // A wrong direction restarts the sequence. With UP, UP, UP the third finds DOWN expected and
    // resets the index to 0; still held in the next frame, it matches the first step, and its
    // release makes the index 1.
    if (!bBlockZindleSecretCodeInput) {
        for (int d = 0; d < 4; ++d) {
            auto other = static_cast<ZindleSecretCodeInput>(d);
            if (other != expected && DirectionDown(other)) {
                ZindleSecretCodeInputArrayNum = 0;
                break;
            }
        }
        return;
    }
    bBlockZindleSecretCodeInput = false;
    // The index returns to 0 before the event is raised, so it stays within the eight steps and
    // handlers see a sequence ready to start again.
    if (++ZindleSecretCodeInputArrayNum >= 8) {
        ZindleSecretCodeInputArrayNum = 0;
        OnZindleSecretCodeCode.Invoke();
    }
}

} // namespace korvan
