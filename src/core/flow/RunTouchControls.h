#pragma once

#include "engine/scene/Component.h"

namespace korvan {

class InputManager;

// The run's touch areas as the soft buttons lay them out, read straight
// from the fingers and the left mouse button: the left third of the screen
// steers left, the right third steers right, the middle jumps. Also ties
// the soft buttons' keys to the rider's input manager, and takes the pause
// keys (Escape, P) and the photo-mode key (F12).
class RunTouchControls : public engine::Component {
public:
    InputManager* input = nullptr;

    // The soft key a press at x (pixels) of a screen that wide holds:
    // 0 left, 1 jump, 2 right.
    static int KeyAt(float x, float screenWidth);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    bool held_[3] = {false, false, false};
};

} // namespace korvan
