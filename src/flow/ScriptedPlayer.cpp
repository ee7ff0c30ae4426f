#include "flow/ScriptedPlayer.h"

#include "replay/KorvanReplayManager.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "flow/FrontEnd.h"
#include "flow/RunScreens.h"
#include "flow/RunStateMachine.h"
#include "engine/ui/RectTransform.h"
#include "core/GameData.h"
#include "core/SessionTally.h"
#include "screens/BoostScreen.h"
#include "screens/GameOverScreen.h"
#include "screens/MissionUpdatesScreen.h"
#include "ui/PopupDialog.h"
#include "screens/ReviveScreen.h"
#include "screens/SocialScreen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "rider/GrindRail.h"
#include "rider/KorvanAttachable.h"
#include "rider/SkateController.h"
#include "world/CrashEffectPickup.h"
#include "world/Pickup.h"
#include "world/PropExplosion.h"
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
    glm::vec2 at;
    if (!ScriptedTour::Middle(screen, path, at))
        return false;
    input_.FeedMouseMove(at);
    input_.FeedMouseButton(0, true);
    mouseDown_ = true;
    return true;
}

engine::GameObject* ScriptedPlayer::GhostWonDialog(const RunScreens* screens)
{
    GameOverScreen* over = screens->gameOver();
    if (!over || !over->gameObject()->activeInHierarchy())
        return nullptr;
    engine::Transform* dialog = over->transform()->Find("YesNoDialog");
    if (!dialog && over->transform()->parent())
        dialog = over->transform()->parent()->Find("YesNoDialog");
    if (!dialog || !dialog->gameObject()->activeInHierarchy())
        return nullptr;
    return dialog->parent() ? dialog->parent()->gameObject() : nullptr;
}

bool ScriptedPlayer::OnScreens()
{
    const RunScreens* screens = RunScreens::instance;
    if (!screens)
        return false;
    // Once a race is asked for (or runs), the next game over goes home.
    raced_ = raced_ || KorvanReplayManager::bChallengeNext() || KorvanReplayManager::ChallengingReplay();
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
        button = raceGhostAtGameOver && !raced_ ? GAME_OVER_RACE : GAME_OVER_HOME;
    } else if (engine::GameObject* asked = GhostWonDialog(screens)) {
        // A lost race asks whether to race again: no thanks, to the results.
        up = asked;
        button = DIALOG_SECOND_OPTION;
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
    // Read, then pressed; pressed again a while later when the screen is
    // still up (a press that came while it was not taking input).
    const uint64_t at = share_ == 3 && !notice ? shareOver_ + READ_FRAMES : READ_FRAMES;
    if (screenFrames_ >= at && (screenFrames_ - at) % (2 * READ_FRAMES) == 0) {
        Click(up, button);
        // The next notice may come up in the same popup at once.
        if (notice)
            screenFrames_ = 0;
    }
    return true;
}

ScriptedPlayer::Aim ScriptedPlayer::FindAim(const glm::vec3& from)
{
    Aim best;
    auto consider = [&](bool rail, float x, float z) {
        const float ahead = z - from.z;
        if (ahead < (rail ? RAIL_JUMP_LEAD - 1.0f : 1.0f) || ahead > AIM_RANGE)
            return;
        if (best.valid && z >= best.z)
            return;
        best = Aim{true, rail, x, z};
    };
    for (const GrindRail* rail : engine::GameObject::FindObjectsOfType<GrindRail>()) {
        // Rails that run along the course, once the rail has taken its ends.
        if (!rail->enabled() || rail->end.z < rail->start.z + 4.0f)
            continue;
        consider(true, rail->start.x, rail->start.z);
    }
    for (const Pickup* pickup : engine::GameObject::FindObjectsOfType<Pickup>()) {
        const std::string& type = pickup->pickupType;
        if (type == Pickup::TYPE_COIN || type == "Key" || type == CrashEffectPickup::TYPE_CRASH_EFFECT)
            continue;
        const glm::vec3 p = pickup->transform()->position();
        consider(false, p.x, p.z);
    }
    // A newspaper page to wear, a stack of cones to burst.
    for (const KorvanAttachable* a : engine::GameObject::FindObjectsOfType<KorvanAttachable>())
        if (a->useAttachPoint && !a->isAttached && !a->attachPoint) {
            const glm::vec3 p = a->transform()->position();
            consider(false, p.x, p.z);
        }
    for (const PropExplosion* e : engine::GameObject::FindObjectsOfType<PropExplosion>())
        if (!e->exploded()) {
            const glm::vec3 p = e->transform()->position();
            consider(false, p.x, p.z);
        }
    return best;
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

bool ScriptedPlayer::CloseFrontPopup(engine::GameObject* screens)
{
    const engine::Transform* popup = screens ? screens->transform()->Find(FRONT_POPUP) : nullptr;
    if (!popup || !popup->gameObject()->activeInHierarchy()) {
        popupFrames_ = 0;
        return false;
    }
    if (++popupFrames_ % READ_FRAMES != 0)
        return true;
    for (const char* button : {"Dialog/Buttons/Button2", "Dialog/Buttons/Button1", "Dialog/Buttons/Button0"}) {
        const engine::Transform* b = popup->Find(button);
        if (b && b->gameObject()->activeInHierarchy()) {
            Click(popup->gameObject(), button);
            break;
        }
    }
    return true;
}

bool ScriptedPlayer::ShopVisit(engine::GameObject* screens)
{
    if (shopVisitDone())
        return false;
    ++shopFrames_;
    if (!screens || shopFrames_ >= SHOP_VISIT_FRAMES) {
        shopStep_ = SHOP_STEPS;
        return false;
    }
    // The front screen first, then a press every READ_FRAMES.
    const engine::Transform* front = screens->transform()->Find("Home/Front");
    if (shopStep_ == 0 && !(front && front->gameObject()->activeInHierarchy() && sceneFrames_ >= 60))
        return true;
    if (shopFrames_ < shopPressed_ + READ_FRAMES)
        return true;
    shopPressed_ = shopFrames_;
    auto shown = [&](const char* path) {
        const engine::Transform* t = screens->transform()->Find(path);
        return t && t->gameObject()->activeInHierarchy();
    };
    switch (shopStep_++) {
    case 0:
        SessionTally::Add("shop-visits");
        Click(screens, "Home/Front/Tabs/Me");
        break;
    case 1: Click(screens, "Me/Tabs/Boosts"); break;
    case 2: {
        // An upgrade only when the coins suffice (short of them, the
        // popup would offer the shop instead).
        engine::Transform* t = screens->transform()->Find("Me/Boosts");
        const BoostScreen* boosts = t ? t->gameObject()->GetComponent<BoostScreen>() : nullptr;
        if (boosts && shown("Me/Boosts/Focus/Upgrade") && GameData::GetTotalCoinCount() >= boosts->GetUpgradePrice())
            Click(screens, "Me/Boosts/Focus/Upgrade");
        break;
    }
    case 3: Click(screens, "Me/Back"); break;
    case 4: Click(screens, "Home/Front/Tabs/Shop"); break;
    case 5: Click(screens, "Shop/Header/Back"); break;
    // A due present: opened, its prize watched (a coin present's coins fly
    // into the counter), and back.
    case 6:
        if (!shown("Home/Front/PresentIndicator") || !Click(screens, "Home/Front/PresentIndicator"))
            shopStep_ = 10;
        break;
    case 7: Click(screens, "Home/Present/Box"); break;
    case 8: break;
    case 9: Click(screens, "Home/Present/Back"); break;
    // The prize wheels' daily chest, when ready: opened, its prizes shown,
    // and back to the front screen.
    case 10: Click(screens, "Home/Front/Tabs/PrizeWheel"); break;
    case 11: Click(screens, "PrizeWheel/Normal/DailyChest"); break;
    case 12: Click(screens, "PrizeWheel/PrizeDisplay/Close"); break;
    default: Click(screens, "PrizeWheel/Normal/Back"); break;
    }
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
        aim_ = Aim{};
        railJump_ = 0;
    }
    ++sceneFrames_;
    using K = engine::KeyCode;
    if (name == "Home") {
        if (OnFrontEnd()) {
            Set(K::Space, false);
            return;
        }
        // The first visit's splash screen asks for a tap half a second in;
        // then a press a second after the front screen shows, held for two
        // frames (and again a second after a shared replay's screen was left).
        engine::GameObject* frontEnd = engine::GameObject::Find("FrontEnd");
        engine::GameObject* screens = frontEnd ? frontEnd->GetComponent<FrontEnd>()->screens : nullptr;
        if (CloseFrontPopup(screens)) {
            // Play is pressed a second after the popup is gone.
            sceneFrames_ = 0;
            Set(K::Space, false);
            Set(K::LeftArrow, false);
            Set(K::RightArrow, false);
            return;
        }
        if (shopAfterRun && ranBefore_ && (ShopVisit(screens) || (tourAfterRun && tour_.Feed(screens)))) {
            Set(K::Space, false);
            Set(K::LeftArrow, false);
            Set(K::RightArrow, false);
            return;
        }
        engine::Transform* splash = screens ? screens->transform()->Find("Home/Splash") : nullptr;
        if (splash && splash->gameObject()->activeInHierarchy()) {
            sceneFrames_ = 0;
            if (++splashFrames_ % 30 == 0)
                Click(screens, "Home/Splash/Back");
        }
        ++frontAgain_;
        Set(K::Space, (sceneFrames_ >= 60 && sceneFrames_ < 62) || (sawSocial_ && frontAgain_ >= 60 && frontAgain_ < 62));
        Set(K::LeftArrow, false);
        Set(K::RightArrow, false);
        return;
    }
    RunStateMachine* run = RunStateMachine::instance;
    if (name == "Level")
        ranBefore_ = true;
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
    const glm::vec3 at = run->rider().root->transform()->position();
    if (rideFrames_ % AIM_FRAMES == 0 || (aim_.valid && aim_.z < at.z))
        aim_ = c->isGrounded() && !c->isGrinding() ? FindAim(at) : Aim{};
    // Drifting back toward the middle of the street by default.
    const glm::vec3 right(course.z, 0.0f, -course.x);
    glm::vec3 want = glm::normalize(course + right * std::clamp(-at.x * right.x / 20.0f, -0.15f, 0.15f));
    if (aim_.valid) {
        // Heads for the aim's line across the course, turning at most
        // about 15 degrees off it (well short of a skid-out); once on the
        // line it rides straight at it. The jump onto a rail comes a little
        // before the rail; the rail's own pull in the air does the rest.
        const float lateral = (aim_.x - at.x) * right.x;
        const float slope = std::clamp(lateral * 0.1f, -0.2f, 0.2f);
        want = glm::normalize(course + right * slope);
        if (aim_.rail && railJump_ == 0 && aim_.z - at.z <= RAIL_JUMP_LEAD && std::fabs(lateral) < 1.2f)
            railJump_ = 6;
    }
    // The board turns with a lag: the heading a few frames on decides.
    const float cross = fw.z * want.x - fw.x * want.z; // + : the wanted heading is to the right
    const float predicted = cross + (cross - lastCross_) * STEER_LEAD_FRAMES;
    lastCross_ = cross;
    float steer = predicted > 0.015f ? 1.0f : (predicted < -0.015f ? -1.0f : 0.0f);
    const uint64_t t = rideFrames_ % 300;
    if (!aim_.valid && !c->isGrinding()) {
        if (t >= 120 && t < 135)
            steer = -1.0f;
        else if (t >= 240 && t < 255)
            steer = 1.0f;
    }
    if (c->isGrinding())
        steer = 0.0f;
    Set(K::LeftArrow, steer < 0.0f);
    Set(K::RightArrow, steer > 0.0f);
    if (railJump_ > 0) {
        // The jump onto the rail: a short press.
        --railJump_;
        Set(K::Space, true);
        if (railJump_ == 0)
            aim_ = Aim{};
        return;
    }
    // A jump every three seconds, held a fifth of a second (not while
    // lining up with something or on a rail).
    Set(K::Space, !aim_.valid && !c->isGrinding() && rideFrames_ % 180 < 12 && rideFrames_ > 180);
}

} // namespace korvan
