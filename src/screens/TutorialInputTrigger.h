#pragma once

#include <functional>

#include "engine/scene/Component.h"

namespace korvan {

// The first run's lesson, run when the rider enters its trigger volume:
// tap to jump, hold to trick, release to stop, under halted or slowed game
// time; every waiting step has a way out after 15 s of real time. At the
// end the player data remembers that the lesson was seen.
class TutorialInputTrigger : public engine::Component {
public:
    static constexpr const char* TUTORIAL_TAP_TO_JUMP = "tutorial.jump";
    static constexpr const char* TUTORIAL_HOLD_TO_TRICK = "tutorial.trickstart";
    static constexpr const char* TUTORIAL_RELEASE_TO_STOP = "tutorial.trickend";
    static constexpr float WAY_OUT = 15.0f;

    enum class Step { Idle, TapToJump, HoldDuringTap, Jump, HoldToTrick, ReleaseToStop, Finish, Done };

    // A replay is being played or challenged (the replay controller installs it).
    static std::function<bool()> replayActive;
    // The player's board is on the ground (the run installs it).
    static std::function<bool()> boardGrounded;
    // The lesson in progress, from its first step until it is done.
    static TutorialInputTrigger* lesson;

    float jumpDuration = 0.3f;
    float trickHoldDuration = 2.5f;
    float trickReleaseDuration = 2.0f;
    bool wasHolding = false;
    float holdDuration = 0.0f;
    float wayOut = 0.0f;
    float timer = 0.0f;
    Step step = Step::Idle;

    void StartLesson();
    // One frame of the lesson with the real frame time.
    void Advance(float realDelta);

    void OnEnable() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void Update() override;
    void OnDestroy() override;

private:
    void Enter(Step next);
    void SetVolume(bool on);
};

} // namespace korvan
