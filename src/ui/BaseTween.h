#pragma once

#include <memory>

#include "engine/animation/AnimationCurve.h"
#include "engine/scene/Component.h"
#include "ui/SnapshotEvent.h"

namespace korvan {

struct TweenNode;

// How a tween goes on when it reaches an end of its duration.
enum class TweenMode {
    Once = 1,     // stop there
    Loop = 2,     // wrap to the other end, same direction
    PingPong = 3, // turn round
};

// The timing of a value tween: a position `time` in 0..duration moved by
// the tween manager while playing, forward or backward, through `curve` to
// the value handed to Apply. Each kind of tween only implements Apply (and
// finds its target in OnInit).
class BaseTween : public engine::Component {
public:
    enum class UpdateType {
        Frame = 1,       // stepped every frame
        AfterFrame = 2,  // stepped after every frame's per-frame work
        PhysicsStep = 3, // stepped every physics step
    };

    template <class Self>
    static void RegisterFields(engine::ComponentFields<Self>& f)
    {
        f.Field("mode", &BaseTween::mode);
        f.Field("updateType", &BaseTween::updateType);
        f.Field("duration", &BaseTween::duration);
        f.Field("playOnAwake", &BaseTween::playOnAwake);
        f.Field("ignoreTimeScale", &BaseTween::ignoreTimeScale);
        f.Field("resetOnDisable", &BaseTween::resetOnDisable);
        f.Field("curve", &BaseTween::curve);
        f.Field("startTime", &BaseTween::startTime);
        f.Field("randomStart", &BaseTween::randomStart);
    }

    ~BaseTween() override;

    // Code listeners of starts and stops (the tween sets count with them).
    SnapshotEvent<> onTweenStart;
    SnapshotEvent<> onTweenStop;
    // Raised when the time reaches the beginning going backward or the end
    // going forward, and at a start that lies on one of them.
    SnapshotEvent<> onBegin;
    SnapshotEvent<> onEnd;

    TweenMode mode = TweenMode::Once;
    UpdateType updateType = UpdateType::Frame;
    float duration = 1.0f;
    bool playOnAwake = true;
    bool ignoreTimeScale = false;
    bool resetOnDisable = true;
    engine::AnimationCurve curve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    float time = 0.0f;
    bool playNextEnable = true;
    // The fraction of the duration at which a forward play starts.
    float startTime = 0.0f;
    bool randomStart = false;
    // Still stepped while paused, but the time does not move.
    bool paused = false;

    bool isPlaying() const { return isPlaying_; }
    bool isForward() const { return isForward_; }
    bool isInit() const { return isInit_; }
    float progress() const { return duration <= 0.0f ? 0.0f : time / duration; }
    bool isAtEnd() const { return time == duration; }
    bool isAtBeginning() const { return time == 0.0f; }
    bool isComplete() const { return (isForward_ && isAtEnd()) || (!isForward_ && isAtBeginning()); }

    void Play();
    void Stop();
    void Reset(bool beginning);
    void ResetAndPlay(bool beginning);
    void ReverseAndPlay();
    // Applies the value of a progress without moving the time.
    void SetProgress(float progress);
    // One step of the manager.
    void UpdateTween(float deltaTime);

    // Sets the animated value.
    virtual void Apply(float value) = 0;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    // A kind finds its target here.
    virtual void OnInit() {}
    void InitIfNeeded();

private:
    void UpdateTime(float deltaTime);

    std::shared_ptr<TweenNode> tweenNode_;
    bool isInit_ = false;
    bool isPlaying_ = false;
    bool isForward_ = true;
};

} // namespace korvan
