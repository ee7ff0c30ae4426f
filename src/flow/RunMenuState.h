#pragma once

#include <functional>

#include "engine/scene/Task.h"

namespace korvan {

class UIScreen;

// A menu state of the run (Settings, Credits): its screen is shown while
// the state lasts and hidden when it changes; the state machine then goes
// back to where it was.
class RunMenuState {
public:
    // Shows `screen` (when the scene has one), waits while `stillIn` holds,
    // hides it and calls `leave`.
    static engine::Task Show(UIScreen* screen, std::function<bool()> stillIn, std::function<void()> leave);
};

} // namespace korvan
