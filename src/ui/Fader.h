#pragma once

#include <functional>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Task.h"

namespace engine {
class Image;
}

namespace korvan {

// The scene's full-screen black overlay used around every scene change,
// fading in real time (so that it works while the game is paused or slowed)
// and, when asked, fading the audio listener's volume with the picture.
class Fader : public engine::Component {
public:
    // Longest real time one step of a fade advances.
    static constexpr float MAX_STEP = 1.0f / 30.0f;
    // Frames a fade-in holds full black before its first step, and frames
    // a fade-out waits after reaching black before calling back.
    static constexpr int HOLD_FRAMES = 3;

    static void RegisterFields(engine::ComponentFields<Fader>& f) { f.Field("fadeVolume", &Fader::fadeVolume); }

    // The fader of the current scene.
    static Fader* instance;

    bool fadeInProgress = false;
    // Direction of the current or last fade (true: from black to clear).
    bool fadeIn = false;
    // The listener volume follows the fade.
    bool fadeVolume = true;

    engine::Image* image() const { return image_.Get(); }

    // Start a fade (aborting, and so completing, the one running) and return its task.
    engine::TaskHandle FadeIn(float fadeTime, bool fadeSound, std::function<void()> onComplete);
    engine::TaskHandle FadeOut(float fadeTime, bool fadeSound, std::function<void()> onComplete);
    // Snaps the running fade to its end and runs its callback now.
    void AbortFadeInProgress();
    void SetFadeLevel(float value);
    void SetFadeLevel(float value, bool fadeVolume);
    // The listener volume back to 1 when the game's sound is on.
    static void RestoreAudio();

    void Awake() override;
    void OnDestroy() override;

private:
    engine::TaskHandle Begin(float fadeTime, bool fadeSound, std::function<void()> onComplete, bool in);
    engine::Task FadeTask(float fadeTime);
    void ApplyLevel(float level);
    void Finish();

    engine::Ref<engine::Image> image_;
    std::function<void()> onCompleteCB_;
};

} // namespace korvan
