#include "core/flow/ScriptedPlayer.h"

#include <cmath>

#include "core/flow/RunStateMachine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "rider/SkateController.h"

namespace korvan {

void ScriptedPlayer::Set(engine::KeyCode key, bool down)
{
    bool& held = key == engine::KeyCode::LeftArrow ? left_ : key == engine::KeyCode::RightArrow ? right_ : space_;
    if (held == down)
        return;
    held = down;
    input_.FeedKey(key, down);
}

void ScriptedPlayer::Feed()
{
    ++frame_;
    engine::Scene& scene = engine::SceneManager::ActiveScene();
    const std::string& name = scene.name();
    if (name != scene_) {
        scene_ = name;
        sceneFrames_ = 0;
    }
    ++sceneFrames_;
    using K = engine::KeyCode;
    if (name == "Home") {
        // A press a second after the front end shows, held for two frames.
        Set(K::Space, sceneFrames_ >= 60 && sceneFrames_ < 62);
        Set(K::LeftArrow, false);
        Set(K::RightArrow, false);
        return;
    }
    RunStateMachine* run = RunStateMachine::instance;
    if (name != "Level" || !run || run->state() != LevelState::Play || !run->rider().root) {
        Set(K::Space, false);
        Set(K::LeftArrow, false);
        Set(K::RightArrow, false);
        return;
    }
    // Keep the heading along the course, with a weave every few seconds.
    const SkateController* c = run->rider().controller;
    const glm::vec3 fw = run->rider().root->transform()->forward();
    const glm::vec3 course = c->sectionForward();
    const float cross = fw.z * course.x - fw.x * course.z; // + : course is to the right
    float steer = cross > 0.02f ? 1.0f : (cross < -0.02f ? -1.0f : 0.0f);
    const uint64_t t = sceneFrames_ % 300;
    if (t >= 120 && t < 135)
        steer = -1.0f;
    else if (t >= 240 && t < 255)
        steer = 1.0f;
    Set(K::LeftArrow, steer < 0.0f);
    Set(K::RightArrow, steer > 0.0f);
    // A jump every three seconds, held a fifth of a second.
    Set(K::Space, sceneFrames_ % 180 < 12 && sceneFrames_ > 180);
}

} // namespace korvan
