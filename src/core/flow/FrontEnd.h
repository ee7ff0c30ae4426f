#pragma once

#include "engine/scene/Component.h"

namespace korvan {

// The front end's wait for the player: on a tap, a click or a key press
// the run begins (through the bridge scene). Also drives the splash's
// hand-over to it.
class FrontEnd : public engine::Component {
public:
    static constexpr const char* BRIDGE_SCENE = "Bridge";
    // The front end ignores input this long after it shows (a tap that
    // ended the last run must not start the next one).
    static constexpr float INPUT_GRACE = 0.5f;

    bool starting() const { return starting_; }
    // Whether this frame's input asks to start (any key, button or touch).
    static bool StartPressed();

    void Update() override;

private:
    float shown_ = 0.0f;
    bool starting_ = false;
};

} // namespace korvan
