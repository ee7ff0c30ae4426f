#pragma once

#include <cstdint>
#include <optional>

#include "engine/animation/AnimationCurve.h"
#include "engine/base/Event.h"
#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// The only writer of the game time scale. It pauses and resumes the game,
// freezes it for photo mode, runs timed slow or fast motion with an eased
// entry and exit, ramps the scale while the slow or fast button is held,
// and can bring time almost to a halt. It steps on real frame time. Each
// frame the first of these that applies sets the scale: photo mode, pause,
// halt, a timed effect, the button ramp.
class TimeScaleController : public engine::Component {
public:
    enum class InOutState : int32_t { Off = 0, Enter = 1, On = 2, Exit = 3 };

    // The scene's owner; nullptr when there is none.
    static TimeScaleController* instance;

    // The run state machine's side of the wiring, installed by it: called
    // with true when the owner is enabled (subscribe Pause, UnPause and
    // SetScreenShotState to the run's pause, resume and photo-mode events)
    // and with false when it is disabled (unsubscribe them).
    static engine::Hook<void(TimeScaleController&, bool subscribe)> bindRunEvents;
    // Whether the run's photo mode is on (unset: off).
    static engine::Hook<bool()> runScreenshotMode;

    float minScale = 0.25f;
    float maxScale = 2.0f;
    engine::AnimationCurve inCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    engine::AnimationCurve outCurve = engine::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
    float manualChangeDuration = 0.5f;
    float timeCurrent = 0.0f;
    float fullDuration = 0.0f;
    float effectDuration = 1.5f;
    float changeDuration = 0.25f;
    float lerp = 0.0f;
    InOutState inOutState = InOutState::Off;
    float prevTimescale = 0.0f;
    bool paused = false;
    bool screenshotMode = false;
    bool slowDown = false;
    bool speedUp = false;
    bool halt = false;
    float haltSpeed = 0.0f;
    std::optional<float> customScale;
    std::optional<engine::AnimationCurve> customInCurve;
    std::optional<engine::AnimationCurve> customOutCurve;

    void Pause();
    void UnPause();
    bool isPaused() const { return paused; }
    void SetScreenShotState();
    void SlowButtonDown();
    void SlowButtonUp() { slowDown = false; }
    void FastButtonDown();
    void FastButtonUp() { speedUp = false; }
    // Cancels the timed effect.
    void ResetInOut();
    // Starts a timed effect: eased in over changeDuration real seconds,
    // held, eased out over changeDuration, totalDuration in all; timeScale
    // none means minScale, curves none mean inCurve and outCurve.
    void SetTimescale(float changeDuration, float totalDuration, std::optional<float> timeScale = std::nullopt,
                      const engine::AnimationCurve* curveIn = nullptr,
                      const engine::AnimationCurve* curveOut = nullptr);

    // One frame of d real seconds (run by Update).
    void Step(float d);

    static void RegisterFields(engine::ComponentFields<TimeScaleController>& f);
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

private:
    void InAndOutScale(float d);

    engine::EventToken slowDownToken_ = 0, slowUpToken_ = 0, fastDownToken_ = 0, fastUpToken_ = 0;
};

} // namespace korvan
