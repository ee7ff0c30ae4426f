/*
 * Fades a black image, and optionally the listener's volume, where level 1 is black and silent and
 * level 0 is clear and loud. FadeIn runs from 1 to 0 and FadeOut from 0 to 1; both go through
 * Begin, which ends a running fade before starting FadeTask. Whether a fade completes or is
 * aborted, Finish reports it.
 */
#include "ui/Fader.h"

#include <algorithm>

#include "core/AudioManager.h"
#include "engine/audio/AudioListener.h"
#include "engine/base/Color.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"

namespace korvan {

Fader* Fader::instance = nullptr;

namespace {

bool SoundIsOn()
{
    return AudioManager::instance && AudioManager::instance->IsSoundEnabled();
}

} // namespace

void Fader::Awake()
{
    image_ = GetComponent<engine::Image>();
    if (image_)
        image_->SetEnabled(false);
    instance = this;
}

void Fader::OnDestroy()
{
    if (instance == this)
        instance = nullptr;
}

// Leaves the image's enabled state alone, unlike SetFadeLevel, since Begin has switched it on for
// the whole fade.
void Fader::ApplyLevel(float level)
{
    if (fadeVolume && SoundIsOn())
        engine::AudioListener::SetVolume(1.0f - level);
    if (engine::Image* img = image_.Get())
        img->SetColor(engine::Color(0.0f, 0.0f, 0.0f, level));
}

void Fader::SetFadeLevel(float value)
{
    if (fadeVolume && SoundIsOn())
        engine::AudioListener::SetVolume(1.0f - value);
    if (engine::Image* img = image_.Get()) {
        img->SetEnabled(value > 0.0f);
        img->SetColor(engine::Color(0.0f, 0.0f, 0.0f, value));
    }
}

void Fader::SetFadeLevel(float value, bool fade)
{
    fadeVolume = fade;
    SetFadeLevel(value);
}

// A fade-out with sound leaves the listener at 0; this brings it back without touching the image.
void Fader::RestoreAudio()
{
    if (SoundIsOn())
        engine::AudioListener::SetVolume(1.0f);
}

void Fader::Finish()
{
    fadeInProgress = false;
    // Moved out and cleared first, so a callback that starts another fade does not lose the new
    // one's callback.
    auto callback = std::move(onCompleteCB_);
    onCompleteCB_ = nullptr;
    if (callback)
        callback();
}

void Fader::AbortFadeInProgress()
{
    if (!fadeInProgress)
        return;
    StopAllTasks();
    // Jumps to the level the fade was heading for, so the callback sees the finished state.
    SetFadeLevel(fadeIn ? 0.0f : 1.0f);
    Finish();
}

engine::TaskHandle Fader::Begin(float fadeTime, bool fadeSound, std::function<void()> onComplete, bool in)
{
    AbortFadeInProgress();
    SetFadeLevel(in ? 1.0f : 0.0f);
    // SetFadeLevel(0) has just disabled the image for a fade-out, so it is enabled again.
    if (engine::Image* img = image_.Get())
        img->SetEnabled(true);
    onCompleteCB_ = std::move(onComplete);
    fadeInProgress = true;
    fadeIn = in;
    fadeVolume = fadeSound;
    return StartTask(FadeTask(fadeTime));
}

engine::TaskHandle Fader::FadeIn(float fadeTime, bool fadeSound, std::function<void()> onComplete)
{
    return Begin(fadeTime, fadeSound, std::move(onComplete), true);
}

engine::TaskHandle Fader::FadeOut(float fadeTime, bool fadeSound, std::function<void()> onComplete)
{
    return Begin(fadeTime, fadeSound, std::move(onComplete), false);
}

engine::Task Fader::FadeTask(float fadeTime)
{
    float progress = 0.0f;
    fadeInProgress = true;
    if (fadeIn) {
        for (int i = 0; i < HOLD_FRAMES; ++i)
            co_await engine::NextFrame{};
    }
    while (true) {
        // The cap keeps one long frame from skipping much of the fade.
        float step = std::min(engine::Time::UnscaledDeltaTime(), MAX_STEP);
        progress = fadeTime > 0.0f ? std::min(progress + step / fadeTime, 1.0f) : 1.0f;
        ApplyLevel(fadeIn ? 1.0f - progress : progress);
        // Waiting before the check lets the final level stay for a frame.
        co_await engine::NextFrame{};
        if (progress >= 1.0f)
            break;
    }
    if (fadeIn) {
        if (engine::Image* img = image_.Get())
            img->SetEnabled(false);
    } else {
        // The image stays on and black while these frames pass, before the callback runs.
        for (int i = 0; i < HOLD_FRAMES; ++i)
            co_await engine::NextFrame{};
    }
    Finish();
}

} // namespace korvan
