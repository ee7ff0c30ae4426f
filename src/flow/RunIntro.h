#pragma once

#include "engine/scene/Task.h"

namespace engine {
class GameObject;
}

namespace korvan {

class InputManager;

// The Intro state of a run: plays the intro cut-scene unless the run was
// restarted from the game-over screen, lets a player who has watched it
// before skip it after a moment, and marks it watched.
class RunIntro {
public:
    // Real seconds before a watched intro may be skipped.
    static constexpr float MIN_INTRO_TIME = 0.5f;
    // On devices with this much memory (megabytes) or less, the assets the
    // intro alone used are unloaded this long (real seconds) after it is
    // destroyed, by a task on the global object.
    static constexpr int LOW_MEMORY_UNLOAD_MB = 1024;
    static constexpr float UNLOAD_DELAY = 0.1f;

    struct Result {
        bool skipped = false;
    };

    // `introRoot` is the scene's intro object (built when absent); it is
    // deactivated at the end and destroyed (then, on a low-memory device,
    // the assets no longer used are unloaded). Jumping and turning stay
    // blocked in `input` until play is allowed.
    static engine::Task Play(engine::GameObject*& introRoot, InputManager* input, bool restartedLevel, Result& result);
    // This frame holds a skip input: a touch, a primary mouse press, the
    // left Control key, or the gamepad's back or menu button.
    static bool SkipPressed();
};

} // namespace korvan
