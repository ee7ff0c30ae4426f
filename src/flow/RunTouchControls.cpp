/*
 * Rebuilds three key states from the fingers and left mouse button every frame and passes only the
 * changes to the input manager. Because the states start from nothing each time, a key under two
 * fingers stays down until both have left it. A press is tested against the screen elements once,
 * as it begins, and that answer is kept while it lasts.
 */
#include "flow/RunTouchControls.h"

#include <algorithm>
#include <vector>

#include "flow/RunStateMachine.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Screen.h"
#include "engine/ui/EventInterfaces.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RaycastResult.h"
#include "rider/InputManager.h"
#include "ui/UISoftButton.h"

namespace korvan {

int RunTouchControls::KeyAt(float x, float screenWidth)
{
    // Written as a negated test so that a NaN width also ends here, as the middle key, before the
    // division.
    if (!(screenWidth > 0.0f))
        return 1;
    const float t = std::clamp(x / screenWidth, 0.0f, 1.0f);
    // At a width of 1200, x 300 gives 0.25 and key 0, 600 gives 0.5 and key 1, and 900 gives 0.75
    // and key 2.
    return t < 1.0f / 3.0f ? 0 : (t > 2.0f / 3.0f ? 2 : 1);
}

bool RunTouchControls::OnPointerElement(glm::vec2 at)
{
    engine::EventSystem* es = engine::EventSystem::current();
    if (!es)
        return false;
    engine::PointerEventData data(es);
    data.position = at;
    std::vector<engine::RaycastResult> hits;
    es->RaycastAll(data, hits);
    for (const engine::RaycastResult& hit : hits) {
        engine::GameObject* object = hit.gameObject.Get();
        if (engine::ExecuteEvents::GetEventHandler<engine::IPointerDownHandler>(object) ||
            engine::ExecuteEvents::GetEventHandler<engine::IPointerClickHandler>(object))
            return true;
    }
    return false;
}

void RunTouchControls::OnEnable()
{
    // The callback holds this, so OnDisable has to clear it. It reads input at each call, so input
    // may be assigned later.
    UISoftButton::setDown.Set([this](UISoftButton::InputKey key, bool down) {
        if (input)
            input->SetDown(static_cast<InputManager::InputKey>(static_cast<int>(key)), down);
    });
}

void RunTouchControls::OnDisable()
{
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
    bool now[3] = {false, false, false};
    const float w = static_cast<float>(engine::Screen::width());
    for (int i = 0; i < engine::Input::touchCount(); ++i) {
        const engine::Touch t = engine::Input::GetTouch(i);
        // A finger id can come back for a new touch, so a fresh press replaces whatever was noted
        // for that id.
        if (t.phase == engine::Touch::Phase::Began) {
            if (OnPointerElement(t.position))
                claimedFingers_.insert(t.fingerId);
            else
                claimedFingers_.erase(t.fingerId);
        }
        const bool ended = t.phase == engine::Touch::Phase::Ended || t.phase == engine::Touch::Phase::Canceled;
        if (!ended && !claimedFingers_.count(t.fingerId))
            now[KeyAt(t.position.x, w)] = true;
        if (ended)
            claimedFingers_.erase(t.fingerId);
    }
    if (engine::Input::GetMouseButtonDown(0))
        mouseClaimed_ = OnPointerElement(engine::Input::mousePosition());
    if (engine::Input::GetMouseButton(0) && !mouseClaimed_)
        now[KeyAt(engine::Input::mousePosition().x, w)] = true;
    for (int k = 0; k < 3; ++k) {
        if (now[k] != held_[k]) {
            held_[k] = now[k];
            input->SetDown(static_cast<InputManager::InputKey>(k), now[k]);
        }
    }
}

} // namespace korvan
