/*
 * Moves a time position through a duration and passes the curve's value at it to Apply. Play
 * registers the tween with TweenManager and Stop takes it out; between them UpdateTween advances
 * the time, and UpdateTime decides what happens at either end. The public controls initialise
 * first, so they may be called before OnEnable.
 */
#include "ui/BaseTween.h"

#include <cmath>

#include "engine/base/Random.h"
#include "engine/scene/GameObject.h"
#include "ui/TweenManager.h"

namespace korvan {

BaseTween::~BaseTween() = default;

void BaseTween::InitIfNeeded()
{
    if (isInit_)
        return;
    isPlaying_ = false;
    // Set before the UpdateTime call below, which does nothing on a tween that is not initialised.
    isInit_ = true;
    isForward_ = true;
    playNextEnable = playOnAwake;
    OnInit();
    UpdateTime(0.0f);
}

void BaseTween::UpdateTime(float deltaTime)
{
    if (!isInit_ || duration <= 0.0f)
        return;
    time += isForward_ ? deltaTime : -deltaTime;
    if ((isForward_ && time < duration) || (!isForward_ && time > 0.0f)) {
        Apply(curve.Evaluate(time / duration));
        return;
    }
    if (isForward_)
        onEnd.Invoke();
    else
        onBegin.Invoke();
    switch (mode) {
    case TweenMode::PingPong: {
        // The overshoot is reflected.
        float r = std::fmod(time, duration);
        // With duration 1, a forward time of 1.2 turns into 0.8 going backward, and a backward
        // -0.2 into 0.2 going forward.
        time = isForward_ ? duration - r : -r;
        isForward_ = !isForward_;
        Play();
        break;
    }
    case TweenMode::Loop: {
        // The overshoot wraps to the other end.
        float r = std::fmod(time, duration);
        time = isForward_ ? r : duration + r;
        break;
    }
    case TweenMode::Once:
        time = isForward_ ? duration : 0.0f;
        // Stop raises onTweenStop before the end value is applied below.
        Stop();
        break;
    default:
        break;
    }
    Apply(curve.Evaluate(time / duration));
}

void BaseTween::UpdateTween(float deltaTime)
{
    InitIfNeeded();
    if (!paused)
        UpdateTime(deltaTime);
}

void BaseTween::Play()
{
    InitIfNeeded();
    if (!gameObject()->activeInHierarchy()) {
        // An inactive object only remembers the request; OnEnable carries it out.
        playNextEnable = true;
        return;
    }
    if (isPlaying_)
        return;
    if (randomStart)
        time = engine::Random::Range(0.0f, duration);
    else
        time = isForward_ ? startTime * duration : duration;
    isPlaying_ = true;
    tweenNode_ = TweenManager::Play(*this);
    onTweenStart.Invoke();
    if (time == 0.0f)
        onBegin.Invoke();
    else if (time == duration)
        onEnd.Invoke();
    UpdateTime(0.0f);
}

void BaseTween::Stop()
{
    InitIfNeeded();
    if (!gameObject()->activeInHierarchy())
        playNextEnable = false;
    if (!isPlaying_)
        return;
    isPlaying_ = false;
    TweenManager::Stop(tweenNode_);
    tweenNode_.reset();
    onTweenStop.Invoke();
}

void BaseTween::Reset(bool beginning)
{
    InitIfNeeded();
    if (beginning) {
        time = startTime * duration;
        isForward_ = true;
    } else {
        time = duration;
        isForward_ = false;
    }
    UpdateTime(0.0f);
}

void BaseTween::ResetAndPlay(bool beginning)
{
    Reset(beginning);
    Play();
}

void BaseTween::ReverseAndPlay()
{
    InitIfNeeded();
    // A playing tween turns round where it is, since Play then returns at once; a stopped one
    // takes a new start time from Play.
    isForward_ = !isForward_;
    Play();
}

void BaseTween::SetProgress(float progress)
{
    InitIfNeeded();
    Apply(curve.Evaluate(progress));
}

void BaseTween::OnEnable()
{
    InitIfNeeded();
    if (playNextEnable)
        Play();
}

void BaseTween::OnDisable()
{
    if (isPlaying_)
        Stop();
    if (resetOnDisable) {
        Reset(true);
        // Has to follow Stop, which can clear the flag on an inactive object.
        playNextEnable = playOnAwake;
    } else {
        playNextEnable = false;
    }
}

void BaseTween::OnDestroy()
{
    // Leaves the manager without raising onTweenStop.
    if (tweenNode_) {
        TweenManager::Stop(tweenNode_);
        tweenNode_.reset();
    }
}

} // namespace korvan
