#pragma once

#include <cstddef>
#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/input/ScriptedInput.h"

namespace engine {
class GameObject;
}

namespace korvan {

// The scripted player's tour of the front end's other pages, after its
// visits of a whole session: it drags the home stage's rider round and a
// row of the costume picker's carousel, opens the settings (restoring the
// purchases), the maker's page (picking its last game, dragging its list)
// and the credits, and looks at the first pack of the shop on the pack
// screen. It presses with the scripted
// input's pointer, a press every READ_FRAMES, and gives up after TOUR_FRAMES.
class ScriptedTour {
public:
    explicit ScriptedTour(engine::ScriptedInput& input) : input_(input) {}

    static constexpr uint64_t READ_FRAMES = 30;
    static constexpr uint64_t TOUR_FRAMES = 2400;
    // A step whose target does not show within this many frames is left out.
    static constexpr uint64_t STEP_PATIENCE = 120;
    // Frames a drag lasts, pressed to released.
    static constexpr int DRAG_FRAMES = 12;

    // The front end's next press, once its screens (`screens`, the screen
    // manager's object) show the front page; true while the tour goes on.
    bool Feed(engine::GameObject* screens);
    bool done() const { return done_; }

    // The middle of the element at `path` below `root` while it shows.
    static bool Middle(engine::GameObject* root, const char* path, glm::vec2& at);

private:
    enum class Kind { Click, Drag, DragRider };
    struct Step {
        Kind kind;
        const char* path;
        glm::vec2 move{0.0f};
        // Left out when the step before it was.
        bool needsPrevious = false;
    };
    static const Step STEPS[];
    static const size_t STEP_COUNT;

    // The home stage's rider on the screen, while it is in front of the camera.
    static bool RiderOnScreen(glm::vec2& at);
    // A pack row's buy button in the shop's list (its path below the screens).
    static bool FirstPack(engine::GameObject* screens, glm::vec2& at);
    // Runs step `step_`; false while its target is not there yet.
    bool Begin(engine::GameObject* screens);
    void Press(glm::vec2 at);
    // Moves the held pointer one frame of the drag on; true once released.
    bool DragOn();

    engine::ScriptedInput& input_;
    bool done_ = false;
    size_t step_ = 0;
    bool skipped_ = false;
    uint64_t frames_ = 0;
    uint64_t stepFrames_ = 0;
    uint64_t waitUntil_ = 0;
    bool pressed_ = false;
    // The drag under way: frames left, where the pointer is and each frame's move.
    int dragLeft_ = 0;
    glm::vec2 pointer_{0.0f};
    glm::vec2 dragStep_{0.0f};
};

} // namespace korvan
