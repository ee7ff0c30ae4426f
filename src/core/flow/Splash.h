#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Task.h"

namespace korvan {

class SceneLoader;

// The splash's loader: runs its loading steps in order, each filling the
// loading bar up to its target, while the front end loads in the
// background held at its cap; when the steps are done and the bar full,
// the front end replaces the splash.
class Splash : public engine::Component {
public:
    struct Step {
        std::string name;
        float fillTarget = 0.0f;
        std::function<void()> run;
    };

    static constexpr const char* FRONT_END_SCENE = "Home";
    // The bar never moves faster than this (fill per real second).
    static constexpr float FILL_RATE = 2.5f;

    std::vector<Step> steps;
    float fill() const { return fill_; }
    bool done() const { return done_; }

    // The shipped steps: player data, services, translations, course rules.
    void AddDefaultSteps();

    void Start() override;

private:
    engine::Task Run();
    float fill_ = 0.0f;
    bool done_ = false;
    SceneLoader* loader_ = nullptr;
};

} // namespace korvan
