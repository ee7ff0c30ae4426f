/*
 * Merges held fingers and the left mouse button into three key states each frame and passes only
 * the changes to the input manager. Soft buttons reach the same manager through a callback.
 */
#include "core/flow/RunTouchControls.h"

#include <algorithm>

#include "core/flow/RunStateMachine.h"
#include "engine/input/Input.h"
#include "engine/scene/Screen.h"
#include "rider/InputManager.h"
#include "ui/UISoftButton.h"

namespace korvan {

int RunTouchControls::KeyAt(float x, float screenWidth)
{
    // Written as a negation so that a NaN width also gives the middle key.
    if (!(screenWidth > 0.0f))
        return 1;
    // Presses beyond an edge count as the edge. On a width of 900, x = 250 gives 0.28 and key 0.
    const float t = std::clamp(x / screenWidth, 0.0f, 1.0f);
    return t < 1.0f / 3.0f ? 0 : (t > 2.0f / 3.0f ? 2 : 1);
}

void RunTouchControls::OnEnable()
{
    UISoftButton::setDown.Set([this](UISoftButton::InputKey key, bool down) {
        if (input)
            input->SetDown(static_cast<InputManager::InputKey>(static_cast<int>(key)), down);
    });
}

void RunTouchControls::OnDisable()
{
    // The callback captures this, so it must not outlive the component.
    UISoftButton::setDown.Clear();
}

void RunTouchControls::Update()
{
    using K = engine::KeyCode;
    if (RunStateMachine* run = RunStateMachine::instance) {
        if (engine::Input::GetKeyDown(K::Escape) || engine::Input::GetKeyDown(K::P))
            run->PauseToggle();
        if (engine::Input::GetKeyDown(K::F12))
            run->ScreenshotMode();
    }
    if (!input)
        return;
    // Rebuilt each frame, so a key shared by two fingers stays down until both lift.
    bool now[3] = {false, false, false};
    const float w = static_cast<float>(engine::Screen::width());
    for (int i = 0; i < engine::Input::touchCount(); ++i) {
        const engine::Touch t = engine::Input::GetTouch(i);
        if (t.phase != engine::Touch::Phase::Ended && t.phase != engine::Touch::Phase::Canceled)
            now[KeyAt(t.position.x, w)] = true;
    }
    if (engine::Input::GetMouseButton(0))
        now[KeyAt(engine::Input::mousePosition().x, w)] = true;
    for (int k = 0; k < 3; ++k) {
        if (now[k] != held_[k]) {
            held_[k] = now[k];
            input->SetDown(static_cast<InputManager::InputKey>(k), now[k]);
        }
    }
}

} // namespace korvan
