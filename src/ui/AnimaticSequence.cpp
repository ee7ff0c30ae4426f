/*
 * Times a short sequence from Awake and ends it once, on timeout or on a fresh press, by loading
 * scene 0 and setting the skip flag.
 */
#include "ui/AnimaticSequence.h"

#include "core/GameManager.h"
#include "core/SessionTally.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneManager.h"

namespace korvan {

void AnimaticSequence::Awake()
{
    openedTime = engine::Time::GameTime();
}

bool AnimaticSequence::AnyInputDown()
{
    for (int button = 0; button < 3; ++button) {
        if (engine::Input::GetMouseButtonDown(button))
            return true;
    }
    for (int i = 0; i < engine::Input::touchCount(); ++i) {
        if (engine::Input::GetTouch(i).phase == engine::Touch::Phase::Began)
            return true;
    }
    // Every key and joystick button code.
    for (int code = 1; code <= static_cast<int>(engine::KeyCode::JoystickButton19); ++code) {
        if (engine::Input::GetKeyDown(static_cast<engine::KeyCode>(code)))
            return true;
    }
    return false;
}

void AnimaticSequence::Update()
{
    if (done_)
        return;
    // Strictly greater: opened at 10 with a duration of 3, it still plays at 13 and is over at
    // 13.5.
    const bool over = engine::Time::GameTime() - openedTime > ANIMATIC_DURATION;
    if (!over && !AnyInputDown())
        return;
    // Latched before the load, so a later Update cannot load the scene or count a skip again.
    done_ = true;
    if (!over)
        SessionTally::Add("animatic.skipped");
    engine::SceneManager::LoadScene(0);
    GameManager::bSkipToGame = true;
}

} // namespace korvan
