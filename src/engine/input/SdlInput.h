#pragma once

#include <map>
#include <string>

#include <SDL.h>

#include "engine/input/BufferedInput.h"

namespace engine {

// Input from SDL: the window's event pump hands each event to HandleEvent,
// and the frame loop's BeginFrame turns what came in into the frame's
// state. Keys, the mouse (window coordinates turned to pixels from the lower
// left), fingers (by finger id), game controllers (opened as they are
// plugged in; sticks, triggers and the direction pad as device axes
// "LeftStickX", "LeftStickY" (up positive), "RightStickX", "RightStickY",
// "LeftTrigger", "RightTrigger", "DPadX", "DPadY", buttons as joystick
// buttons 0..15), window size and display orientation changes (passed on to
// Screen), and the system language from the preferred locales.
class SdlInput final : public BufferedInput {
public:
    // Reads the screen's density, the language and the controllers already
    // plugged in. SDL must be initialised (video, game controller).
    SdlInput();
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Takes one event of the window's pump; false when it is not input.
    bool HandleEvent(const SDL_Event& event);

    // The key code of an SDL key (KeyCode::None when there is none).
    static KeyCode KeyFromSdl(SDL_Keycode key);
    // The language name for a locale ("de" → "German", "zh" with "TW" → "ChineseTraditional").
    static std::string LanguageName(const std::string& language, const std::string& country);

private:
    void OpenController(int deviceIndex);
    void CloseController(SDL_JoystickID id);
    void RefreshJoystickNames();
    void RefreshLanguage();
    glm::vec2 ToScreen(float x, float y) const;

    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
    int dpadX_[2] = {0, 0}; // left, right held
    int dpadY_[2] = {0, 0}; // down, up held
};

} // namespace engine
