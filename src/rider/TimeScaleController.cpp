/*
 * Drives the engine's time scale as a small state machine. Events from the run and the time
 * buttons only set flags or start a timed effect, and Update then lets Step turn that state into a
 * scale once a frame. Timed effects pass through Enter, On and Exit in InAndOutScale, measured by
 * timeCurrent, and end in ResetInOut. OnEnable and OnDisable must stay paired, since the button
 * events are static and hold callbacks to this object.
 */
#include "rider/TimeScaleController.h"

#include "engine/base/Mathf.h"
#include "engine/base/Time.h"
#include "rider/TimeControlButton.h"

namespace korvan {

namespace {
const bool registeredByName =
    (engine::ComponentRegistry::Register<TimeScaleController>("TimeScaleController"), true);
} // namespace

TimeScaleController* TimeScaleController::instance = nullptr;
engine::Hook<void(TimeScaleController&, bool)> TimeScaleController::bindRunEvents;
engine::Hook<bool()> TimeScaleController::runScreenshotMode;

void TimeScaleController::RegisterFields(engine::ComponentFields<TimeScaleController>& f)
{
    f.Field("minScale", &TimeScaleController::minScale)
        .Field("maxScale", &TimeScaleController::maxScale)
        .Field("inCurve", &TimeScaleController::inCurve)
        .Field("outCurve", &TimeScaleController::outCurve)
        .Field("manualChangeDuration", &TimeScaleController::manualChangeDuration)
        .Field("effectDuration", &TimeScaleController::effectDuration)
        .Field("changeDuration", &TimeScaleController::changeDuration)
        .Field("haltSpeed", &TimeScaleController::haltSpeed);
}

void TimeScaleController::Awake()
{
    instance = this;
}

void TimeScaleController::OnDestroy()
{
    // Another controller may have taken the slot in its own Awake, so only the current holder
    // clears it.
    if (instance == this)
        instance = nullptr;
}

void TimeScaleController::OnEnable()
{
    bindRunEvents.Invoke(*this, true);
    slowDownToken_ = TimeControlButton::onSlowButtonDown.Subscribe([this] { SlowButtonDown(); });
    slowUpToken_ = TimeControlButton::onSlowButtonUp.Subscribe([this] { SlowButtonUp(); });
    fastDownToken_ = TimeControlButton::onFastButtonDown.Subscribe([this] { FastButtonDown(); });
    fastUpToken_ = TimeControlButton::onFastButtonUp.Subscribe([this] { FastButtonUp(); });
}

void TimeScaleController::OnDisable()
{
    bindRunEvents.Invoke(*this, false);
    TimeControlButton::onSlowButtonDown.Unsubscribe(slowDownToken_);
    TimeControlButton::onSlowButtonUp.Unsubscribe(slowUpToken_);
    TimeControlButton::onFastButtonDown.Unsubscribe(fastDownToken_);
    TimeControlButton::onFastButtonUp.Unsubscribe(fastUpToken_);
    slowDownToken_ = slowUpToken_ = fastDownToken_ = fastUpToken_ = 0;
    // No Step runs to ramp the scale back once this is disabled, so normal speed returns at once.
    engine::Time::SetTimeScale(1.0f);
}

void TimeScaleController::Pause()
{
    paused = true;
    // Keeps the scale of the moment, so a pause in the middle of slow motion resumes at that slow
    // speed.
    prevTimescale = engine::Time::TimeScale();
    engine::Time::SetTimeScale(0.0f);
}

void TimeScaleController::UnPause()
{
    paused = false;
    engine::Time::SetTimeScale(prevTimescale);
}

void TimeScaleController::SetScreenShotState()
{
    screenshotMode = !screenshotMode;
    // The hook's answer decides when it is set, and the flag just toggled decides otherwise.
    const bool runPhotoMode = runScreenshotMode ? runScreenshotMode.Invoke() : screenshotMode;
    if (runPhotoMode) {
        paused = true;
        prevTimescale = engine::Time::TimeScale();
        engine::Time::SetTimeScale(0.0f);
    } else {
        paused = false;
        engine::Time::SetTimeScale(prevTimescale);
    }
}

void TimeScaleController::SlowButtonDown()
{
    // A button press takes over from a running timed effect, which Step would otherwise prefer to
    // the button ramp.
    ResetInOut();
    slowDown = true;
}

void TimeScaleController::FastButtonDown()
{
    ResetInOut();
    speedUp = true;
}

void TimeScaleController::ResetInOut()
{
    // Leaves the engine's scale where it is, so a cancelled effect does not jump. Step's button
    // ramp carries it on from there.
    customScale.reset();
    timeCurrent = 0.0f;
    lerp = 0.0f;
    inOutState = InOutState::Off;
    customInCurve.reset();
    customOutCurve.reset();
}

void TimeScaleController::SetTimescale(float change, float totalDuration, std::optional<float> timeScale,
                                       const engine::AnimationCurve* curveIn, const engine::AnimationCurve* curveOut)
{
    changeDuration = change;
    customScale = timeScale;
    // The curves are copied, so the caller's pointers need to be valid only during this call.
    customInCurve = curveIn ? std::optional<engine::AnimationCurve>(*curveIn) : std::nullopt;
    customOutCurve = curveOut ? std::optional<engine::AnimationCurve>(*curveOut) : std::nullopt;
    timeCurrent = 0.0f;
    fullDuration = totalDuration;
    // What remains for the hold after both eases: a total of 2 with a change of 0.25 holds for
    // 1.5.
    effectDuration = totalDuration - 2.0f * change;
    lerp = 0.0f;
    inOutState = InOutState::Enter;
}

void TimeScaleController::Update()
{
    // Unscaled time keeps the ramps at their set length while the scale itself is changing.
    Step(engine::Time::UnscaledDeltaTime());
}

void TimeScaleController::Step(float d)
{
    const float s = engine::Time::TimeScale();
    if (screenshotMode) {
        // Photo mode is frozen until the slow button is held, which lets time creep up from 0
        // towards minScale. Letting go freezes it again at once.
        if (slowDown) {
            if (s < minScale)
                engine::Time::SetTimeScale(s + d / manualChangeDuration);
            timeCurrent += d;
        } else {
            engine::Time::SetTimeScale(0.0f);
        }
        return;
    }
    // Returning here leaves timeCurrent and lerp untouched, so a timed effect continues after the
    // pause from where it stopped.
    if (paused) {
        engine::Time::SetTimeScale(0.0f);
        return;
    }
    if (halt) {
        if (s > haltSpeed)
            engine::Time::SetTimeScale(std::max(haltSpeed, s - d / manualChangeDuration));
        return;
    }
    if (inOutState != InOutState::Off) {
        InAndOutScale(d);
        return;
    }
    // The fast button wins when both are held. At the default 0.5 for manualChangeDuration the
    // scale moves by 2 per second, so going from 1 to 0.25 takes 0.375 seconds.
    const float target = speedUp ? maxScale : (slowDown ? minScale : 1.0f);
    if (s != target)
        engine::Time::SetTimeScale(engine::Mathf::MoveTowards(s, target, d / manualChangeDuration));
}

void TimeScaleController::InAndOutScale(float d)
{
    const float m = customScale.value_or(minScale);
    switch (inOutState) {
    case InOutState::Enter:
        // A changeDuration of 0 fails this test at once, so the division below is not reached.
        if (timeCurrent < changeDuration) {
            lerp += d / changeDuration;
            const engine::AnimationCurve& curve = customInCurve ? *customInCurve : inCurve;
            engine::Time::SetTimeScale(engine::Mathf::Lerp(1.0f, m, curve.Evaluate(lerp)));
        } else {
            // Exit counts lerp from 0 again with its own curve.
            lerp = 0.0f;
            inOutState = InOutState::On;
        }
        break;
    case InOutState::On:
        engine::Time::SetTimeScale(m);
        if (timeCurrent >= changeDuration + effectDuration)
            inOutState = InOutState::Exit;
        break;
    case InOutState::Exit:
        if (timeCurrent < fullDuration) {
            lerp += d / changeDuration;
            const engine::AnimationCurve& curve = customOutCurve ? *customOutCurve : outCurve;
            // The out curve falls from 1 to 0, so it is inverted to move from m back to 1. Halfway
            // along the default curve, with m = 0.25, the scale is 0.625.
            engine::Time::SetTimeScale(engine::Mathf::Lerp(m, 1.0f, 1.0f - curve.Evaluate(lerp)));
        } else {
            ResetInOut();
        }
        break;
    case InOutState::Off:
        break;
    }
    timeCurrent += d;
}

} // namespace korvan
