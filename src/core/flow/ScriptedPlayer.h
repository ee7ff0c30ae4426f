#pragma once

#include <cstdint>
#include <string>

#include "engine/input/ScriptedInput.h"

namespace korvan {

// A player made of a script, for headless sessions and tests: on the front
// end it presses space after a moment; on a run it keeps the rider pointed
// down the course, weaves now and then and jumps every few seconds. It
// feeds the scripted input backend before each frame, so a session with the
// same seed and the same script plays the same.
class ScriptedPlayer {
public:
    explicit ScriptedPlayer(engine::ScriptedInput& input) : input_(input) {}

    // Feeds this frame's keys (call before the engine steps).
    void Feed();

private:
    void Set(engine::KeyCode key, bool down);

    engine::ScriptedInput& input_;
    uint64_t frame_ = 0;
    uint64_t sceneFrames_ = 0;
    std::string scene_;
    bool left_ = false, right_ = false, space_ = false;
};

} // namespace korvan
