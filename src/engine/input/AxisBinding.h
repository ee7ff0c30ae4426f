#pragma once

#include <string>
#include <vector>

#include "engine/scene/KeyCode.h"

namespace engine {

// A named virtual axis (and button): keys pushing it to +1 and -1, and a
// device axis read directly (a joystick stick; a value fed under the axis's
// own name counts as one too).
// Key input is smoothed for GetAxis: it moves towards its target at
// `sensitivity` units a second, falls back to 0 at `gravity`, and jumps to
// 0 first when reversed with `snap`. Device values below `deadZone` read 0.
struct AxisBinding {
    std::string name;
    std::vector<KeyCode> positive;
    std::vector<KeyCode> negative;
    // The name of a device axis ("LeftStickX", "DPadY"...), empty for none.
    std::string deviceAxis;
    bool invertDevice = false;
    float sensitivity = 3.0f;
    float gravity = 3.0f;
    float deadZone = 0.19f;
    bool snap = true;
};

} // namespace engine
