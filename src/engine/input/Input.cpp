/*
 * Passes each static query on to the backend that Engine::input() returns, with arguments and
 * results unchanged. Nothing is cached here, so the backend is looked up again on every call, and
 * range checks, smoothing and frame timing are left to it.
 */
#include "engine/input/Input.h"

#include "engine/scene/Engine.h"
#include "engine/scene/InputBackend.h"

namespace engine {

bool Input::GetKey(KeyCode key) { return Engine::input().GetKey(key); }
bool Input::GetKeyDown(KeyCode key) { return Engine::input().GetKeyDown(key); }
bool Input::GetKeyUp(KeyCode key) { return Engine::input().GetKeyUp(key); }
int Input::touchCount() { return Engine::input().touchCount(); }
// No bounds check happens at this level; BufferedInput answers an index out of range with a
// default Touch.
Touch Input::GetTouch(int index) { return Engine::input().GetTouch(index); }
glm::vec2 Input::mousePosition() { return Engine::input().mousePosition(); }
bool Input::GetMouseButton(int button) { return Engine::input().GetMouseButton(button); }
bool Input::GetMouseButtonDown(int button) { return Engine::input().GetMouseButtonDown(button); }
bool Input::GetMouseButtonUp(int button) { return Engine::input().GetMouseButtonUp(button); }
// The backend matches the name. In BufferedInput a name that has neither a binding nor a device
// value reads 0, and GetButton returns false for a name without a binding.
float Input::GetAxis(std::string_view name) { return Engine::input().GetAxis(name); }
float Input::GetAxisRaw(std::string_view name) { return Engine::input().GetAxisRaw(name); }
std::vector<std::string> Input::GetJoystickNames() { return Engine::input().GetJoystickNames(); }
bool Input::GetButton(std::string_view name) { return Engine::input().GetButton(name); }
bool Input::GetButtonDown(std::string_view name) { return Engine::input().GetButtonDown(name); }
bool Input::GetButtonUp(std::string_view name) { return Engine::input().GetButtonUp(name); }
bool Input::mousePresent() { return Engine::input().mousePresent(); }
bool Input::touchSupported() { return Engine::input().touchSupported(); }
glm::vec2 Input::mouseScrollDelta() { return Engine::input().mouseScrollDelta(); }
bool Input::hasFocus() { return Engine::input().hasFocus(); }
std::string Input::systemLanguage() { return Engine::input().systemLanguage(); }

} // namespace engine
