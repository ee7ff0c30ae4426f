#include "flow/ScriptedPlayer.h"

#include <cmath>

#include "flow/RunScreens.h"
#include "flow/RunStateMachine.h"
#include "engine/ui/RectTransform.h"
#include "screens/GameOverScreen.h"
#include "screens/MissionUpdatesScreen.h"
#include "ui/PopupDialog.h"
#include "screens/ReviveScreen.h"
#include "screens/SocialScreen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "rider/SkateController.h"
#include "screens/TutorialInputTrigger.h"

namespace korvan {

void ScriptedPlayer::Set(engine::KeyCode key, bool down)
{
    bool& held = key == engine::KeyCode::LeftArrow ? left_ : key == engine::KeyCode::RightArrow ? right_ : space_;
    if (held == down)
        return;
    held = down;
    input_.FeedKey(key, down);
}

bool ScriptedPlayer::Click(engine::GameObject* screen, const char* path)
{
    engine::Transform* t = screen ? screen->transform()->Find(path) : nullptr;
    auto* rect = t && t->gameObject()->activeInHierarchy() ? t->gameObject()->GetComponent<engine::RectTransform>()
                                                           : nullptr;
    if (!rect)
        return false;
    const auto corners = rect->GetWorldCorners();
    input_.FeedMouseMove({(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f});
    input_.FeedMouseButton(0, true);
    mouseDown_ = true;
    return true;
}

bool ScriptedPlayer::OnScreens()
{
    const RunScreens* screens = RunScreens::instance;
    if (!screens)
        return false;
    engine::GameObject* up = nullptr;
    const char* button = nullptr;
    const MissionUpdatesScreen* updates = screens->missionUpdates();
    bool notice = false;
    if (screens->revive() && screens->revive()->gameObject()->activeInHierarchy()) {
        up = screens->revive()->gameObject();
        button = REVIVE_DECLINE;
    } else if (updates && updates->missionUpdatePopup.active()) {
        // Each mission notice is read and closed, which pays its reward.
        up = updates->missionUpdatePopup.dialog->gameObject();
        button = "Dialog/OK";
        notice = true;
    } else if (updates && updates->rankUpdatePopup.active()) {
        up = updates->rankUpdatePopup.dialog->gameObject();
        button = "Dialog/OK";
        notice = true;
    } else if (screens->gameOver() && screens->gameOver()->mainRoot &&
               screens->gameOver()->mainRoot->activeInHierarchy()) {
        up = screens->gameOver()->gameObject();
        button = GAME_OVER_HOME;
    }
    if (up != screen_) {
        screen_ = up;
        screenFrames_ = 0;
    }
    if (!up)
        return false;
    ++screenFrames_;
    GameOverScreen* over = screens->gameOver();
    if (shareAtGameOver && button == GAME_OVER_HOME && over && share_ < 3) {
        if (share_ == 0 && screenFrames_ >= READ_FRAMES) {
            share_ = Click(up, GAME_OVER_SHARE) ? 1 : 3;
            shareOver_ = screenFrames_;
        } else if (share_ == 1 && over->shareMenu.activeSelf() && screenFrames_ >= shareOver_ + 20) {
            share_ = Click(up, SHARE_MENU_LINK) ? 2 : 3;
            shareOver_ = screenFrames_;
        } else if (share_ == 1 && screenFrames_ >= shareOver_ + 120) {
            share_ = 3; // no menu came up
        } else if (share_ == 2 && over->shareExchanges.empty() && screenFrames_ >= shareOver_ + 2) {
            share_ = 3;
            shareOver_ = screenFrames_;
        }
        return true;
    }
    if (share_ == 3 && over && over->yesNoOpen) {
        // A message the share left: its first option closes it.
        if (screenFrames_ >= shareOver_ + 20) {
            Click(up, DIALOG_FIRST_OPTION);
            shareOver_ = screenFrames_;
        }
        return true;
    }
    const uint64_t at = share_ == 3 && !notice ? shareOver_ + READ_FRAMES : READ_FRAMES;
    if (screenFrames_ == at) {
        Click(up, button);
        // The next notice may come up in the same popup at once.
        if (notice)
            screenFrames_ = 0;
    }
    return true;
}

bool ScriptedPlayer::OnFrontEnd()
{
    SocialScreen* social = SocialScreen::shown;
    if (!social) {
        if (screen_ && sawSocial_)
            frontAgain_ = 0;
        screen_ = nullptr;
        return false;
    }
    sawSocial_ = true;
    engine::GameObject* up = social->gameObject();
    if (up != screen_) {
        screen_ = up;
        screenFrames_ = 0;
    }
    ++screenFrames_;
    if (screenFrames_ % READ_FRAMES != 0)
        return true;
    // Watch once the replay's details show; close a message it left.
    if (!Click(up, SOCIAL_WATCH))
        Click(up, DIALOG_FIRST_OPTION);
    return true;
}

void ScriptedPlayer::Feed()
{
    ++frame_;
    // A click lasts one frame.
    if (mouseDown_) {
        input_.FeedMouseButton(0, false);
        mouseDown_ = false;
    }
    engine::Scene& scene = engine::SceneManager::ActiveScene();
    const std::string& name = scene.name();
    if (name != scene_) {
        scene_ = name;
        sceneFrames_ = 0;
        rideFrames_ = 0;
        screen_ = nullptr;
    }
    ++sceneFrames_;
    using K = engine::KeyCode;
    if (name == "Home") {
        if (OnFrontEnd()) {
            Set(K::Space, false);
            return;
        }
        // A press a second after the front end shows, held for two frames
        // (and again a second after a shared replay's screen was left).
        ++frontAgain_;
        Set(K::Space, (sceneFrames_ >= 60 && sceneFrames_ < 62) || (sawSocial_ && frontAgain_ >= 60 && frontAgain_ < 62));
        Set(K::LeftArrow, false);
        Set(K::RightArrow, false);
        return;
    }
    RunStateMachine* run = RunStateMachine::instance;
    if (name == "Level" && OnScreens()) {
        Set(K::Space, false);
        Set(K::LeftArrow, false);
        Set(K::RightArrow, false);
        return;
    }
    if (name != "Level" || !run || run->state() != LevelState::Play || !run->rider().root) {
        Set(K::Space, false);
        Set(K::LeftArrow, false);
        Set(K::RightArrow, false);
        return;
    }
    // The ride's script runs on from when the player gets control, so what
    // comes before (the loads, the intro, the opening shots) moves none of it.
    if (run->allowInput)
        ++rideFrames_;
    // The first run's lesson: tap at the prompt and let go, hold for the
    // trick, release to stop; straight on meanwhile.
    if (const TutorialInputTrigger* lesson = TutorialInputTrigger::lesson) {
        using Step = TutorialInputTrigger::Step;
        Set(K::LeftArrow, false);
        Set(K::RightArrow, false);
        Set(K::Space, lesson->step == Step::TapToJump || lesson->step == Step::HoldToTrick);
        return;
    }
    // Keep the heading along the course, with a weave every few seconds.
    const SkateController* c = run->rider().controller;
    const glm::vec3 fw = run->rider().root->transform()->forward();
    const glm::vec3 course = c->sectionForward();
    const float cross = fw.z * course.x - fw.x * course.z; // + : course is to the right
    float steer = cross > 0.02f ? 1.0f : (cross < -0.02f ? -1.0f : 0.0f);
    const uint64_t t = rideFrames_ % 300;
    if (t >= 120 && t < 135)
        steer = -1.0f;
    else if (t >= 240 && t < 255)
        steer = 1.0f;
    Set(K::LeftArrow, steer < 0.0f);
    Set(K::RightArrow, steer > 0.0f);
    // A jump every three seconds, held a fifth of a second.
    Set(K::Space, rideFrames_ % 180 < 12 && rideFrames_ > 180);
}

} // namespace korvan
