#pragma once

#include "engine/base/Hook.h"
#include "engine/scene/Component.h"

namespace korvan {

// Plays for ANIMATIC_DURATION seconds of game time (or until any key,
// button or the primary pointer goes down), then returns to the start
// scene, telling the run state machine to go straight to the game.
class AnimaticSequence : public engine::Component {
public:
    static constexpr float ANIMATIC_DURATION = 3.0f;
    // Sets the run state machine's skip-to-game flag.
    static engine::Hook<void()> skipToGame;

    float openedTime = 0.0f;

    void Awake() override;
    void Update() override;

private:
    static bool AnyInputDown();
    bool done_ = false;
};

} // namespace korvan
