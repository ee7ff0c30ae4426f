/*
 * Turns SDL events into the engine's key codes, positions, touches and axis values, and passes
 * them to the Feed calls inherited from BufferedInput. The constructor sets the starting state:
 * pad bindings, touch support, screen density, language and the controllers already plugged in.
 * From then on HandleEvent takes each event, using the small lookups above it to translate names
 * and numbers. Pointer positions are worked out from the size held by Screen, which the window
 * events handled here also update. Open controllers stay in a map by instance id until they are
 * unplugged or this object is destroyed.
 */
#include "engine/input/SdlInput.h"

#include <algorithm>
#include <cctype>

#include "engine/scene/Screen.h"

namespace engine {

namespace {

// A Sint16 reaches one step further down than up, so -32768 divides to slightly below -1 and the
// clamp brings it back to exactly -1; 32767 gives exactly 1.
float AxisValue(Sint16 v) { return std::clamp(static_cast<float>(v) / 32767.0f, -1.0f, 1.0f); }

// These strings are the device axis names promised in the header. An axis without a name gives
// nullptr, and HandleEvent then drops the motion.
const char* ControllerAxisName(Uint8 axis)
{
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: return "LeftStickX";
    case SDL_CONTROLLER_AXIS_LEFTY: return "LeftStickY";
    case SDL_CONTROLLER_AXIS_RIGHTX: return "RightStickX";
    case SDL_CONTROLLER_AXIS_RIGHTY: return "RightStickY";
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return "LeftTrigger";
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return "RightTrigger";
    default: return nullptr;
    }
}

// Controller buttons as joystick buttons: A, B, X, Y, the shoulders, back,
// start, the stick presses, then the direction pad and guide.
int ButtonIndex(Uint8 button)
{
    // HandleEvent adds this index to KeyCode::JoystickButton0, and the constructor binds the
    // direction pad by the resulting codes 10 to 13, so renumbering here means changing the
    // bindings there.
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return 0;
    case SDL_CONTROLLER_BUTTON_B: return 1;
    case SDL_CONTROLLER_BUTTON_X: return 2;
    case SDL_CONTROLLER_BUTTON_Y: return 3;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return 4;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return 5;
    case SDL_CONTROLLER_BUTTON_BACK: return 6;
    case SDL_CONTROLLER_BUTTON_START: return 7;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return 8;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return 9;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return 10;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return 11;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return 12;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return 13;
    case SDL_CONTROLLER_BUTTON_GUIDE: return 14;
    // A negative index means no joystick button, and HandleEvent feeds no key for it.
    default: return -1;
    }
}

} // namespace

// SDL must be up before this runs, since it queries touch devices, displays, locales and
// joysticks. The axis bindings are copied, extended and set again, which keeps the keys they
// already had.
SdlInput::SdlInput()
{
    // The direction pad moves the navigation axes like the arrow keys.
    AxisBinding h = *FindAxisBinding("Horizontal");
    // By the numbering in ButtonIndex, 13 is right and 12 is left; below, 10 is up and 11 is down.
    h.positive.push_back(KeyCode::JoystickButton13);
    h.negative.push_back(KeyCode::JoystickButton12);
    SetAxisBinding(h);
    AxisBinding v = *FindAxisBinding("Vertical");
    v.positive.push_back(KeyCode::JoystickButton10);
    v.negative.push_back(KeyCode::JoystickButton11);
    SetAxisBinding(v);

    SetMousePresent(true);
    // A count of zero is not final: the first finger event turns touch support on.
    SetTouchSupported(SDL_GetNumTouchDevices() > 0);
    float ddpi = 0.0f;
    // SDL returns 0 on success. If the density of the first display is unknown or not positive,
    // Screen keeps the value it had.
    if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && ddpi > 0.0f)
        Screen::SetDpi(ddpi);
    RefreshLanguage();
    // The loop runs over every joystick, but those SDL has no controller mapping for are skipped.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i))
            OpenController(i);
    RefreshJoystickNames();
}

// The handles in the map are owned here, so this must run while SDL's controller subsystem is
// still up.
SdlInput::~SdlInput()
{
    for (auto& [id, c] : controllers_)
        SDL_GameControllerClose(c);
}

// A device index is just a place in SDL's current list and shifts as devices come and go. The
// instance id stays with a device while it is connected and is what the removal event carries, so
// the map is keyed by it.
void SdlInput::OpenController(int deviceIndex)
{
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c)
        return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    // A controller opened by the constructor can be announced again by an added event. SDL counts
    // opens for each device, so closing once here undoes the second open and leaves the handle in
    // the map usable.
    if (controllers_.count(id)) {
        SDL_GameControllerClose(c);
        return;
    }
    controllers_[id] = c;
}

void SdlInput::CloseController(SDL_JoystickID id)
{
    // An id that is not in the map, such as one whose open failed, is ignored.
    auto it = controllers_.find(id);
    if (it == controllers_.end())
        return;
    SDL_GameControllerClose(it->second);
    controllers_.erase(it);
}

// Rebuilds the whole list in the map's order, ascending by instance id, so it has to be called
// after each change to the map.
void SdlInput::RefreshJoystickNames()
{
    std::vector<std::string> names;
    for (auto& [id, c] : controllers_) {
        const char* n = SDL_GameControllerName(c);
        // A nameless controller still takes a place in the list, which keeps the later names in
        // their positions.
        names.emplace_back(n ? n : "");
    }
    SetJoystickNames(std::move(names));
}

std::string SdlInput::LanguageName(const std::string& languageIn, const std::string& countryIn)
{
    // Case is evened out first so that "DE" and "de" match the same row. The casts to unsigned
    // char are needed because tolower and toupper are undefined for negative values.
    std::string language, country;
    for (char ch : languageIn)
        language.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
    for (char ch : countryIn)
        country.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
    // Chinese is the one language where the country decides. "zh" with "HK" gives
    // ChineseTraditional, while "zh" with "CN" or with no country gives ChineseSimplified.
    if (language == "zh")
        return country == "TW" || country == "HK" || country == "MO" ? "ChineseTraditional" : "ChineseSimplified";
    // Several codes may share a name: "iw" and "in" are the older codes for Hebrew and Indonesian,
    // and both written forms of Norwegian map to one.
    static const std::pair<const char*, const char*> names[] = {
        {"af", "Afrikaans"}, {"ar", "Arabic"}, {"eu", "Basque"}, {"be", "Belarusian"}, {"bg", "Bulgarian"},
        {"ca", "Catalan"}, {"cs", "Czech"}, {"da", "Danish"}, {"nl", "Dutch"}, {"en", "English"},
        {"et", "Estonian"}, {"fo", "Faroese"}, {"fi", "Finnish"}, {"fr", "French"}, {"de", "German"},
        {"el", "Greek"}, {"he", "Hebrew"}, {"iw", "Hebrew"}, {"hu", "Hungarian"}, {"is", "Icelandic"},
        {"id", "Indonesian"}, {"in", "Indonesian"}, {"it", "Italian"}, {"ja", "Japanese"}, {"ko", "Korean"},
        {"lv", "Latvian"}, {"lt", "Lithuanian"}, {"no", "Norwegian"}, {"nb", "Norwegian"}, {"nn", "Norwegian"},
        {"pl", "Polish"}, {"pt", "Portuguese"}, {"ro", "Romanian"}, {"ru", "Russian"}, {"sh", "SerboCroatian"},
        {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"}, {"sk", "Slovak"}, {"sl", "Slovenian"}, {"es", "Spanish"},
        {"sv", "Swedish"}, {"th", "Thai"}, {"tr", "Turkish"}, {"uk", "Ukrainian"}, {"vi", "Vietnamese"},
    };
    for (const auto& [code, name] : names)
        if (language == code)
            return name;
    return "Unknown";
}

// Takes the first locale, the one the user prefers most. When SDL reports none, the language set
// earlier stays.
void SdlInput::RefreshLanguage()
{
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (!locales)
        return;
    // SDL ends the list with an entry whose language is null, so this also covers an empty list.
    // The country may be null on its own.
    if (locales[0].language)
        SetSystemLanguage(LanguageName(locales[0].language, locales[0].country ? locales[0].country : ""));
    SDL_free(locales);
}

// SDL measures y down from the top edge and the engine measures it up from the bottom: with a
// height of 600, y = 150 becomes 450.
glm::vec2 SdlInput::ToScreen(float x, float y) const
{
    return {x, static_cast<float>(Screen::height()) - y};
}

// The three ranges rely on both enumerations having consecutive values: SDLK_c is 2 past SDLK_a
// and so becomes KeyCode::A + 2.
KeyCode SdlInput::KeyFromSdl(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
    // The range stops at F12 because SDL's F13 does not follow on from it; F13 and above end up as
    // None.
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
    switch (key) {
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_PAUSE: return KeyCode::Pause;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_AC_BACK: return KeyCode::Escape; // a phone's back key
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_INSERT: return KeyCode::Insert;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RALT: return KeyCode::RightAlt;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_MENU: return KeyCode::Menu;
    default: return KeyCode::None;
    }
}

// True means the event was dealt with here, even if it was then dropped, as with a key repeat.
// False leaves it to the caller.
bool SdlInput::HandleEvent(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // A held key makes the system send more key-down events; just the real press and release
        // are fed.
        if (e.key.repeat)
            return true;
        const KeyCode k = KeyFromSdl(e.key.keysym.sym);
        if (k != KeyCode::None)
            FeedKey(k, e.type == SDL_KEYDOWN);
        return true;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID)
            return true; // already seen as a finger
        FeedMouseMove(ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID)
            return true;
        // The position goes in before the button, so a click counts where it happened even if no
        // motion event came first.
        FeedMouseMove(ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        // SDL counts left 1, middle 2, right 3, while the engine counts left 0, right 1, middle 2.
        // Further buttons move down by one, so SDL's 4 becomes 3.
        const int button = e.button.button == SDL_BUTTON_LEFT    ? 0
                           : e.button.button == SDL_BUTTON_RIGHT  ? 1
                           : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                  : static_cast<int>(e.button.button) - 1;
        FeedMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
        return true;
    }
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID)
            return true;
        // With natural scrolling SDL reports the amounts with their signs reversed, and
        // multiplying by -1 restores them.
        const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        FeedScroll(glm::vec2(static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)) * flip);
        return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        SetTouchSupported(true);
        // SDL gives finger positions as fractions of the window from the top left. In an 800 by
        // 600 window, (0.25, 0.75) becomes (200, 150).
        const glm::vec2 p(e.tfinger.x * static_cast<float>(Screen::width()),
                          (1.0f - e.tfinger.y) * static_cast<float>(Screen::height()));
        // SDL's finger id has 64 bits; the mask keeps the low 31, so the int is never negative.
        const int id = static_cast<int>(e.tfinger.fingerId & 0x7fffffff);
        const Touch::Phase phase = e.type == SDL_FINGERDOWN   ? Touch::Phase::Began
                                   : e.type == SDL_FINGERUP   ? Touch::Phase::Ended
                                                              : Touch::Phase::Moved;
        FeedTouch(id, p, phase);
        return true;
    }
    case SDL_CONTROLLERDEVICEADDED:
        // For an added device, which is a device index; for a removed one it is an instance id.
        // The two calls must not swap them.
        OpenController(e.cdevice.which);
        RefreshJoystickNames();
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        CloseController(e.cdevice.which);
        RefreshJoystickNames();
        return true;
    case SDL_CONTROLLERAXISMOTION: {
        const char* name = ControllerAxisName(e.caxis.axis);
        if (!name)
            return true;
        float v = AxisValue(e.caxis.value);
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY || e.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTY)
            v = -v; // up is positive
        FeedDeviceAxis(name, v);
        return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const int index = ButtonIndex(e.cbutton.button);
        const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
        // A direction pad press is fed twice, as a joystick button here and as an axis below.
        // Other buttons return from the switch.
        if (index >= 0)
            FeedKey(static_cast<KeyCode>(static_cast<int>(KeyCode::JoystickButton0) + index), down);
        switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: dpadX_[0] = down; break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: dpadX_[1] = down; break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: dpadY_[0] = down; break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: dpadY_[1] = down; break;
        default: return true;
        }
        // Each axis is the positive side minus the negative one. Left and right held together give
        // 1 - 1 = 0, and letting go of left then gives 1.
        FeedDeviceAxis("DPadX", static_cast<float>(dpadX_[1] - dpadX_[0]));
        FeedDeviceAxis("DPadY", static_cast<float>(dpadY_[1] - dpadY_[0]));
        return true;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
            // ToScreen and the finger positions use this size, so events after a resize are placed
            // by the new one.
            Screen::SetSize(e.window.data1, e.window.data2);
            return true;
        }
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            SetFocus(false);
            ReleaseAll(); // keys held while away would never come up
            return true;
        }
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            SetFocus(true);
            return true;
        }
        return false;
    case SDL_DISPLAYEVENT:
        if (e.display.event == SDL_DISPLAYEVENT_ORIENTATION) {
            switch (e.display.data1) {
            case SDL_ORIENTATION_LANDSCAPE: Screen::SetOrientation(Screen::Orientation::LandscapeLeft); break;
            case SDL_ORIENTATION_LANDSCAPE_FLIPPED: Screen::SetOrientation(Screen::Orientation::LandscapeRight); break;
            case SDL_ORIENTATION_PORTRAIT: Screen::SetOrientation(Screen::Orientation::Portrait); break;
            case SDL_ORIENTATION_PORTRAIT_FLIPPED: Screen::SetOrientation(Screen::Orientation::PortraitUpsideDown); break;
            // An unknown orientation leaves the current one in place, though the event still
            // counts as handled.
            default: break;
            }
            return true;
        }
        return false;
    case SDL_LOCALECHANGED:
        RefreshLanguage();
        return true;
    default:
        return false;
    }
}

} // namespace engine
