#pragma once

#include "engine/scene/Component.h"

namespace korvan {

// Plays for ANIMATIC_DURATION seconds of game time (or until any key,
// button or the primary pointer goes down), then returns to the start
// scene and sets `GameManager::bSkipToGame`, so that the start scene goes
// straight to the game. A paused game (time scale 0) holds its clock.
class AnimaticSequence : public engine::Component {
public:
    static constexpr float ANIMATIC_DURATION = 3.0f;

    float openedTime = 0.0f;

    void Awake() override;
    void Update() override;

    // It has loaded the start scene (once).
    bool done() const { return done_; }

private:
    static bool AnyInputDown();
    bool done_ = false;
};

} // namespace korvan
