#pragma once

#include <algorithm>
#include <optional>

#include "engine/scene/AsyncOperation.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Task.h"

namespace engine {
class Animator;
class AudioSource;
class GameObject;
}

namespace korvan {

// The splash's loader: runs the start-up steps in their order, each raising
// the loading bar's target, while the splash animation plays; the front end
// loads in the background with its activation held until the animation has
// ended and no age popup is open. The bar rises one full bar per second of
// game time and never passes the current target.
//
// The splash animation is the animation controller on the same object,
// disabled until StartAnimation enables it and fires its "StartIntro"
// trigger; the animation's end event "LoadNextScene" marks it complete.
// Meanwhile the renderer warms up (one step a frame: the shader variants
// and mipmap generation the first home frame would otherwise build), and
// the front end waits for that too.
// Without an animation controller the animation is a wait of
// `animationLength` game seconds.
class Splash : public engine::Component {
public:
    // Build index of the scene loaded at the end (the front end), unless
    // `GameManager::bSkipToGame` sends the player straight into a run (not
    // when the game was opened through a link: the front end handles it).
    static inline int nextScene = 2;
    static constexpr const char* SPLASH_AUDIO = "SplashAudio";
    static constexpr const char* START_TRIGGER = "StartIntro";
    // The splash scene's animation controller asset.
    static constexpr const char* CONTROLLER = "Korvan/Animation/Controllers/Splash";
    // The length of the stand-in wait (game seconds) without a controller.
    float animationLength = 1.0f;

    static void RegisterFields(engine::ComponentFields<Splash>& f)
    {
        f.Method("LoadNextScene", &Splash::LoadNextScene);
    }

    engine::Animator* animator() const { return animator_; }

    float fill() const { return fill_; }
    float fillTarget() const { return fillTarget_; }
    bool animationStarted() const { return animationStarted_; }
    bool animComplete() const { return animComplete_; }
    bool soundPlayed() const { return soundPlayed_; }
    bool done() const { return done_; }

    // Gives the splash object its animation: a "Logo" node and the
    // animation controller (left out, with an error, when the controller
    // cannot be read: the stand-in wait then runs).
    static void AddAnimation(engine::GameObject& splash);

    // Starts the splash animation; a second call does nothing.
    void StartAnimation();
    // The animation's end event.
    void LoadNextScene() { animComplete_ = true; }

    void Awake() override;
    void Start() override;

private:
    // The scene to load at the end; clears the skip-to-game flag it obeys.
    static int NextScene();
    void RaiseTarget(float target) { fillTarget_ = std::max(fillTarget_, target); }
    engine::Task LoadScene();
    engine::Task LoadingBar();
    engine::Task WarmUpRenderer();
    engine::Task Animate();

    engine::AudioSource* sound_ = nullptr;
    engine::Animator* animator_ = nullptr;
    std::optional<engine::AsyncOperation> sceneLoad_;
    float fill_ = 0.0f;
    float fillTarget_ = 0.0f;
    bool animationStarted_ = false;
    bool animComplete_ = false;
    bool soundPlayed_ = false;
    bool done_ = false;
    bool warmedUp_ = false;
};

} // namespace korvan
