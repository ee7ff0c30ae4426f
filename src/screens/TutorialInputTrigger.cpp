/*
 * Runs the jump and trick lesson as a state machine: contact with the trigger volume starts it,
 * Enter applies a step's one-time effects, and Advance decides each frame whether to move on. The
 * order is TapToJump, HoldDuringTap, Jump, HoldToTrick, ReleaseToStop, Finish, Done. It counts
 * unscaled time because the lesson itself halts the game. Jumping and turning are blocked from
 * OnEnable on; Done lifts both blocks and sets the flag that keeps the lesson from starting again.
 */
#include "screens/TutorialInputTrigger.h"

#include "engine/scene/ComponentRegistry.h"

#include "core/GameData.h"
#include "engine/animation/Animator.h"
#include "engine/base/Time.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "rider/InputManager.h"
#include "rider/TimeScaleController.h"
#include "screens/HUDScreen.h"
#include "ui/Translation.h"

namespace korvan {

namespace {
const bool TutorialInputTriggerRegistered = (engine::ComponentRegistry::Register<TutorialInputTrigger>("TutorialInputTrigger"), true);
}

std::function<bool()> TutorialInputTrigger::replayActive;
std::function<bool()> TutorialInputTrigger::boardGrounded;
TutorialInputTrigger* TutorialInputTrigger::lesson = nullptr;

namespace {

void Fire(const char* trigger)
{
    if (HUDScreen::instance) {
        if (engine::Animator* a = HUDScreen::instance->tutorialAnimator())
            a->SetTrigger(trigger);
    }
}

void SetFlag(const char* name, bool on)
{
    if (HUDScreen::instance) {
        if (engine::Animator* a = HUDScreen::instance->tutorialAnimator())
            a->SetBool(name, on);
    }
}

// A null key clears the prompt.
void Prompt(const char* key)
{
    if (HUDScreen::instance)
        HUDScreen::instance->SetTutorialText(key ? Translation::Get(key) : std::string());
}

void Halt(bool on)
{
    if (TimeScaleController::instance)
        TimeScaleController::instance->halt = on;
}

// Without an input manager this reads as released, so HoldDuringTap ends at once while HoldToTrick
// has to wait for its time limit.
bool JumpRaw()
{
    return InputManager::Instance && InputManager::Instance->jumpRaw();
}

} // namespace

void TutorialInputTrigger::SetVolume(bool on)
{
    if (auto* trigger = gameObject()->GetComponent<engine::Collider>())
        trigger->SetEnabled(on);
}

void TutorialInputTrigger::OnEnable()
{
    if (!GameData::IsLoaded())
        return;
    // With the volume off, no contact can start the lesson during a replay or after it has been
    // completed.
    if (GameData::GetFlag(GameData::GameFlag::ViewedHowToPlay) || (replayActive && replayActive())) {
        SetVolume(false);
        return;
    }
    if (!InputManager::Instance)
        return;
    SetVolume(true);
    InputManager::Instance->blockJump = true;
    InputManager::Instance->blockTurn = true;
}

void TutorialInputTrigger::OnTriggerEnter(engine::Collider&)
{
    if (step != Step::Idle)
        return;
    SetVolume(false);
    StartLesson();
}

void TutorialInputTrigger::StartLesson()
{
    lesson = this;
    Enter(Step::TapToJump);
}

void TutorialInputTrigger::OnDestroy()
{
    // Another trigger may have become the running lesson since, and its pointer must survive.
    if (lesson == this)
        lesson = nullptr;
}

void TutorialInputTrigger::Update()
{
    if (step != Step::Idle && step != Step::Done)
        Advance(engine::Time::UnscaledDeltaTime());
}

void TutorialInputTrigger::Enter(Step next)
{
    step = next;
    // Restarted on every step, so WAY_OUT limits each waiting step separately and not the lesson
    // as a whole.
    wayOut = 0.0f;
    InputManager* input = InputManager::Instance;
    switch (next) {
    case Step::TapToJump:
        Halt(true);
        if (HUDScreen::instance)
            HUDScreen::instance->EndCinematicMode();
        // Only the jump is released here; turning stays blocked until Done.
        if (input)
            input->blockJump = false;
        Fire("Show");
        SetFlag("Tap", true);
        Prompt(TUTORIAL_TAP_TO_JUMP);
        break;
    case Step::HoldDuringTap:
        // Stays set through Jump and HoldToTrick; ReleaseToStop clears it.
        if (input)
            input->jumpOverride = true;
        break;
    case Step::Jump:
        Halt(false);
        Prompt(nullptr);
        Fire("Hide");
        SetFlag("Tap", false);
        timer = jumpDuration;
        break;
    case Step::HoldToTrick:
        Prompt(TUTORIAL_HOLD_TO_TRICK);
        Fire("Show");
        SetFlag("Hold", true);
        // Paired with SlowButtonUp in Finish, so the slowdown request spans both trick steps.
        if (TimeScaleController::instance)
            TimeScaleController::instance->SlowButtonDown();
        timer = trickHoldDuration;
        // Starts from the button's present state, so the first Advance does not mistake it for a
        // fresh press or release.
        wasHolding = JumpRaw();
        break;
    case Step::ReleaseToStop:
        if (input) {
            input->jumpOverride = false;
            input->blockJump = true;
        }
        Prompt(TUTORIAL_RELEASE_TO_STOP);
        timer = trickReleaseDuration;
        // The hold display stays up for one more second, then Advance hides it.
        holdDuration = 1.0f;
        wasHolding = JumpRaw();
        break;
    case Step::Finish:
        if (TimeScaleController::instance)
            TimeScaleController::instance->SlowButtonUp();
        Halt(false);
        Fire("Hide");
        SetFlag("Hold", false);
        if (HUDScreen::instance)
            HUDScreen::instance->CompleteTutorial();
        break;
    case Step::Done:
        if (input) {
            input->blockJump = false;
            input->blockTurn = false;
        }
        if (GameData::IsLoaded())
            GameData::SetFlag(GameData::GameFlag::ViewedHowToPlay);
        if (lesson == this)
            lesson = nullptr;
        break;
    case Step::Idle:
        break;
    }
}

void TutorialInputTrigger::Advance(float dt)
{
    InputManager* input = InputManager::Instance;
    const bool raw = JumpRaw();
    switch (step) {
    case Step::TapToJump: {
        const bool taken = (input && input->jump()) || wayOut > WAY_OUT;
        wayOut += dt;
        if (taken)
            Enter(Step::HoldDuringTap);
        break;
    }
    case Step::HoldDuringTap: {
        // The tap that ended TapToJump must be let go before time runs again, unless the limit
        // passes first.
        const bool released = !raw || wayOut > WAY_OUT;
        wayOut += dt;
        if (released)
            Enter(Step::Jump);
        break;
    }
    case Step::Jump:
        timer -= dt;
        if (timer <= 0.0f)
            Enter(Step::HoldToTrick);
        break;
    case Step::HoldToTrick:
        // Time runs only while the button is held, and only held time counts. If 1 second is
        // needed, 0.6 held, a pause and another 0.4 complete the step.
        Halt(!raw);
        if (raw)
            timer -= dt;
        if (wasHolding && !raw)
            Fire("Show");
        wasHolding = raw;
        wayOut += dt;
        // Clearing the timer sends the time limit through the same exit test as a completed hold.
        if (wayOut > WAY_OUT)
            timer = 0.0f;
        if (timer <= 0.0f)
            Enter(Step::ReleaseToStop);
        break;
    case Step::ReleaseToStop:
        if (holdDuration > 0.0f) {
            holdDuration -= dt;
            if (holdDuration <= 0.0f) {
                Fire("Hide");
                SetFlag("Hold", false);
            }
        }
        // The reverse of HoldToTrick: pressing halts the game, and only released time counts down.
        Halt(raw);
        if (!raw)
            timer -= dt;
        // A fresh press brings the hold display back for 2 seconds; holding on does not restart
        // that countdown.
        if (raw && !wasHolding) {
            Fire("Show");
            SetFlag("Hold", true);
            holdDuration = 2.0f;
        }
        wasHolding = raw;
        wayOut += dt;
        if (wayOut > WAY_OUT)
            timer = 0.0f;
        if (timer <= 0.0f)
            Enter(Step::Finish);
        break;
    case Step::Finish:
        // Controls return only once the board is grounded. When boardGrounded is not installed,
        // the time limit alone ends the step.
        if ((boardGrounded && boardGrounded()) || wayOut > WAY_OUT)
            Enter(Step::Done);
        else
            wayOut += dt;
        break;
    case Step::Idle:
    case Step::Done:
        break;
    }
}

} // namespace korvan
