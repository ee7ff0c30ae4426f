/*
 * Passes each touch of the frame through press and release and then clears all pointer state, so
 * nothing carries over from one touch or frame to the next. ShouldActivateModule looks at the
 * touch phases to ask for control, and DeactivateModule clears the same state when control is
 * given up.
 */
#include "ui/ZindleTouchInputModule.h"

#include "engine/scene/InputBackend.h"

namespace korvan {

bool ZindleTouchInputModule::IsModuleSupported() const
{
    return forceModuleActive || input().touchSupported();
}

bool ZindleTouchInputModule::ShouldActivateModule() const
{
    if (!PointerInputModule::ShouldActivateModule())
        return false;
    if (forceModuleActive)
        return true;
    engine::InputBackend& in = input();
    for (int i = 0; i < in.touchCount(); ++i) {
        auto phase = in.GetTouch(i).phase;
        // Ended and cancelled touches do not count, so a finger that is just leaving the screen
        // does not activate the module.
        if (phase == engine::Touch::Phase::Began || phase == engine::Touch::Phase::Moved ||
            phase == engine::Touch::Phase::Stationary)
            return true;
    }
    return false;
}

void ZindleTouchInputModule::DeactivateModule()
{
    PointerInputModule::DeactivateModule();
    ClearSelection();
}

void ZindleTouchInputModule::Process()
{
    engine::InputBackend& in = input();
    const int count = in.touchCount();
    for (int i = 0; i < count; ++i) {
        const engine::Touch touch = in.GetTouch(i);
        bool pressed = false, released = false;
        engine::PointerEventData* data = GetTouchPointerEventData(touch, pressed, released);
        // Both flags can be set for one touch, because its record is new each frame. The press
        // must run first so that the release finds a pressed object to click.
        if (pressed)
            ProcessPress(*data, true);
        if (released)
            ProcessRelease(*data, true);
        // Every record goes, this touch's too: the next frame sees a fresh
        // press, and no movement or drag is left to follow.
        ClearSelection();
    }
}

} // namespace korvan
