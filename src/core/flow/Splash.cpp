/*
 * Drives the loading bar from one task that runs across frames. Start creates the scene loader
 * with its automatic start off, and Run executes the steps, calls Begin and follows the loader's
 * progress until the bar may be filled.
 */
#include "core/flow/Splash.h"

#include <algorithm>

#include "core/GameData.h"
#include "core/GameManager.h"
#include "core/flow/SceneLoader.h"
#include "core/flow/ServiceWiring.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "ui/Translation.h"

namespace korvan {

void Splash::AddDefaultSteps()
{
    steps.push_back({"player data", 0.3f, [] { GameManager::LoadGameData(); }});
    steps.push_back({"services", 0.5f, [] { ServiceWiring::WireAtStartup(); }});
    steps.push_back({"translations", 0.7f, [] { (void)Translation::Get("loading"); }});
}

void Splash::Start()
{
    loader_ = gameObject()->AddComponent<SceneLoader>();
    loader_->nextScene = FRONT_END_SCENE;
    loader_->startOnAwake = false;
    loader_->holdFrames = 1;
    StartTask(Run());
}

engine::Task Splash::Run()
{
    // The front end loads behind the steps; it replaces the splash only
    // after the bar is full.
    for (const Step& step : steps) {
        if (step.run)
            step.run();
        // The lower bound stops the bar going back; the upper leaves the last tenth to the loader.
        const float target = std::clamp(step.fillTarget, fill_, 0.9f);
        while (fill_ < target) {
            co_await engine::NextFrame();
            // A frame counts as at least 1/60 s, adding about 0.042, so the loop ends even at zero
            // delta.
            fill_ = std::min(target, fill_ + FILL_RATE * std::max(engine::Time::UnscaledDeltaTime(), 1.0f / 60.0f));
        }
    }
    loader_->Begin();
    engine::WaitUntil built([this] {
        fill_ = std::max(fill_, std::min(0.9f, 0.7f + loader_->progress * 0.2f));
        return loader_->progress >= 0.9f;
    });
    co_await built;
    fill_ = 1.0f;
    done_ = true;
}

} // namespace korvan
