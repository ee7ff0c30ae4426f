/*
 * Gives game code static access to keys, mouse, touches, named axes and focus, so callers need no
 * backend object; the class itself holds no state.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/scene/KeyCode.h"
#include "engine/scene/Touch.h"

namespace engine {

// Game-facing input: reads the installed input backend (Engine::SetInput).
class Input {
public:
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static int touchCount();
    // With BufferedInput the index is a position in this frame's touch list, from 0 to
    // touchCount() - 1, not a finger id.
    static Touch GetTouch(int index);
    static glm::vec2 mousePosition();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name);
    static std::vector<std::string> GetJoystickNames();
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    static bool mousePresent();
    static bool touchSupported();
    static glm::vec2 mouseScrollDelta();
    static bool hasFocus();
    static std::string systemLanguage();
};

} // namespace engine
