#pragma once

#include <set>

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"

namespace korvan {

class InputManager;

// The run's touch areas as the soft buttons lay them out, read straight
// from the fingers and the left mouse button: the left third of the screen
// steers left, the right third steers right, the middle jumps. Also ties
// the soft buttons' keys to the rider's input manager, and takes the pause
// keys (Escape, P) and the photo-mode key (F12). A press that begins on a
// screen element taking the pointer (the HUD's pause button, a dialog's
// buttons) is that element's for as long as it is held: it neither steers
// nor jumps.
class RunTouchControls : public engine::Component {
public:
    InputManager* input = nullptr;

    // The soft key a press at x (pixels) of a screen that wide holds:
    // 0 left, 1 jump, 2 right.
    static int KeyAt(float x, float screenWidth);
    // Whether a press at this screen point lands on a screen element that
    // takes pointer presses or clicks (the event system's ray cast).
    static bool OnPointerElement(glm::vec2 at);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    bool held_[3] = {false, false, false};
    // The left button's press and the fingers that began on an element.
    bool mouseClaimed_ = false;
    std::set<int> claimedFingers_;
};

} // namespace korvan
