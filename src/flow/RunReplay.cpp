/*
 * Connects the run's scene to the replay manager, whose recordings outlive the scene. Watching or
 * racing the last run queues its recording there and loads the level again; the new scene picks
 * its first state and course seed from what is queued. StartRun installs callbacks that point into
 * this object and the run, the notification methods pass the run's events on, and OnDestroy
 * removes the callbacks and cuts the recordings loose from the scene's riders. The viewer and
 * photo screens are built on first use under one shared canvas.
 */
#include "flow/RunReplay.h"

#include <array>
#include <string>
#include <vector>

#include "core/AudioManager.h"
#include "flow/BridgeScene.h"
#include "flow/GameScenes.h"
#include "flow/RunStateMachine.h"
#include "course/ThemeInfo.h"
#include "course/WorldBuilder.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/io/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "replay/KorvanReplay.h"
#include "replay/KorvanReplayManager.h"
#include "replay/ReplayManager.h"
#include "replay/ScreenShotCameraController.h"
#include "rider/ActionCamera.h"
#include "rider/Board.h"
#include "rider/GameCamera.h"
#include "rider/Korvan.h"
#include "rider/Rider.h"
#include "rider/SkateController.h"
#include "rider/TimeScaleController.h"
#include "screens/HUDScreen.h"
#include "screens/ReplayScreen.h"
#include "screens/ScreenshotScreen.h"
#include "ui/UIScreenManager.h"
#include "shop/BoardSkin.h"

namespace korvan {

namespace {

// Shows a screen as a screen manager opens one (counted for the session), or
// switches it off at once.
void ShowScreen(UIScreen& screen, bool shown)
{
    if (shown)
        UIScreenManager::Open(screen);
    else
        screen.gameObject()->SetActive(false);
}

constexpr const char* RECORD_REPLAY_SETTING = "RecordReplay";
constexpr const char* VIEWER_LAYOUT = "Korvan/UI/Replay";
constexpr const char* PHOTO_LAYOUT = "Korvan/UI/Screenshot";

// Whether the run has been set up and its opening is over (the ghost notes
// wait for it).
bool GameStartedAndIntroOver(const RunStateMachine& run)
{
    // Intro and ChallengeReplay fall to the default, so the ghost notes are still held back during
    // them.
    switch (run.state()) {
    case LevelState::Play:
    case LevelState::Replay:
    case LevelState::Crash:
    case LevelState::GameOver:
        return true;
    default:
        return false;
    }
}

// The recorded board dresses a board that has a skin; the run's plain
// board keeps its look.
void ApplyBoardSkin(Board& board, bool special, int specialIndex, const std::array<uint8_t, 3>& parts)
{
    BoardSkin* skin = board.GetComponentInChildren<BoardSkin>(true);
    if (!skin)
        return;
    // A special board replaces the whole choice: the part numbers are then not looked at.
    if (special) {
        skin->SetSpecialBoard(specialIndex);
        return;
    }
    // The array has three entries and is indexed unchecked, so PART_COUNT must not exceed three.
    for (int32_t part = 0; part < BoardSkin::PART_COUNT; ++part)
        skin->SetPart(part, parts[static_cast<size_t>(part)]);
}

} // namespace

void RunReplay::WireAtStartup(engine::GameObject& global)
{
    KorvanReplayManager::Create(global);
}

std::shared_ptr<KorvanReplay> RunReplay::LastRun()
{
    // Null both before the manager exists and while it has no recording; the callers treat the two
    // alike.
    KorvanReplayManager* manager = KorvanReplayManager::_instance;
    return manager ? manager->current : nullptr;
}

bool RunReplay::WatchLastRun()
{
    // The local shared_ptr is taken before the game end is announced, so the recording stays alive
    // whatever the manager does with its own pointer. With no recording, nothing is queued and no
    // scene is loaded.
    std::shared_ptr<KorvanReplay> last = LastRun();
    if (!last)
        return false;
    KorvanReplayManager::NotifyOnGameEnd();
    KorvanReplayManager::ViewThisReplayNext(std::move(last));
    // Through the bridge, as every entry into the game scene.
    BridgeScene::LoadNextScene(GameScenes::LEVEL);
    return true;
}

bool RunReplay::RaceLastRun()
{
    // Takes the same steps as WatchLastRun but queues the recording as an opponent, so the next
    // scene starts in ChallengeReplay.
    std::shared_ptr<KorvanReplay> last = LastRun();
    if (!last)
        return false;
    KorvanReplayManager::NotifyOnGameEnd();
    KorvanReplayManager::ChallengeThisReplayNext(std::move(last));
    // Through the bridge, as every entry into the game scene.
    BridgeScene::LoadNextScene(GameScenes::LEVEL);
    return true;
}

LevelState RunReplay::FirstState()
{
    // A flag counts only together with its recording; a flag alone falls through to the intro. If
    // both kinds are queued, watching wins over racing.
    if (KorvanReplayManager::bReplayNext() && KorvanReplayManager::currentReplay())
        return LevelState::Replay;
    if (KorvanReplayManager::bChallengeNext() && KorvanReplayManager::ghostReplay())
        return LevelState::ChallengeReplay;
    return LevelState::Intro;
}

void RunReplay::PrepareCourse(int32_t fixedSeed)
{
    KorvanReplayManager::instance();
    // A negative theme leaves the current one in place.
    if (const int theme = KorvanReplayManager::GetThemeForGhost(); theme >= 0)
        ThemeInfo::SetTheme(theme);
    // One hook for both: a run without a replay to rebuild keeps the fixed
    // seed of the command line (or draws a fresh one).
    WorldBuilder::GetRNGSeed.Set([fixedSeed] {
        // Settled before the call below, so the choice does not depend on what that call does to
        // the queued state.
        const bool rebuild = (KorvanReplayManager::bChallengeNext() && KorvanReplayManager::ghostReplay()) ||
                             (KorvanReplayManager::bReplayNext() && KorvanReplayManager::currentReplay());
        // Runs in either case, and a fixed seed then overwrites its result. With fixedSeed 1234
        // and no replay, the course uses 1234 and "Level"; with a ghost queued, 1234 is ignored so
        // that the course matches the recording; with -1 this call's choice stands.
        KorvanReplayManager::GetWorldBuilderSeed();
        if (!rebuild && fixedSeed >= 0) {
            WorldBuilder::rngSeed = fixedSeed;
            WorldBuilder::axiom = "Level";
        }
    });
}

void RunReplay::NotifyGrounded(SkateController& movement, bool grounded)
{
    KorvanReplayManager::NotifyGrounded(movement, grounded);
}

// The static hooks are set before KorvanReplayManager::StartRun, so they are ready if it calls
// them. Several hold raw pointers to this object, the run or the player, which is why OnDestroy
// has to clear them.
void RunReplay::StartRun(RunStateMachine& run)
{
    run_ = &run;
    // Both latches are reset here; left set, they would make Update and OnGameEnd do nothing for
    // the new run.
    playbackEnded_ = false;
    ended_ = false;
    Korvan* player = run.rider().korvan;
    // The pointer is captured now, so a player swapped in later would not be seen by this hook.
    KorvanReplayManager::playerKorvan.Set([player] { return player; });
    RunStateMachine* self = &run;
    KorvanReplayManager::gameStartedAndIntroOver.Set([self] { return GameStartedAndIntroOver(*self); });
    KorvanReplay::crashTimescale.Set([] {
        if (TimeScaleController::instance)
            TimeScaleController::instance->SetTimescale(0.3f, 1.0f);
    });
    KorvanReplay::stopMusicAndPlayOutro.Set([] {
        if (AudioManager* audio = AudioManager::instance) {
            audio->StopMusic();
            audio->PlayOutro(false);
        }
    });
    KorvanReplay::restartMusic.Set([] {
        // The pair of calls an intro makes when it is started and then skipped.
        if (AudioManager* audio = AudioManager::instance) {
            audio->StartMusic();
            audio->IntroSkipped();
        }
    });
    KorvanReplay::endGame.Set([this] { EndPlayback(); });
    KorvanReplay::applyBoardSkin.Set(ApplyBoardSkin);
    KorvanReplayManager::StartRun();
    // The photo rig waits hidden, drawing what the follow camera draws.
    photoRig_ = ScreenshotScreen::BuildRig();
    if (GameCamera* follow = run.gameCamera(); follow && follow->gameCamera)
        if (ScreenShotCameraController* rig = photoRig_->GetComponent<ScreenShotCameraController>(); rig && rig->cam) {
            // Copied once: later changes to the follow camera's distances do not reach the photo
            // camera.
            const std::array<float, 32> cull = follow->gameCamera->layerCullDistances();
            rig->cam->SetLayerCullDistances(std::vector<float>(cull.begin(), cull.end()));
        }
    // The ghost rider rides beside the player: never seen by the course's
    // start or the cameras as the run's rider.
    if (engine::GameObject* ghost = ghostObject())
        ghost->SetName("GhostKorvan");
    // While the ghost races, the HUD marks its head as the follow camera sees it.
    HUDScreen::ghostRace.Set([this]() -> std::optional<HUDScreen::GhostView> { return GhostView(); });
}

std::optional<HUDScreen::GhostView> RunReplay::GhostView() const
{
    const KorvanReplay* ghost = KorvanReplayManager::ghostReplay();
    const Korvan* player = run_ ? run_->rider().korvan : nullptr;
    GameCamera* follow = run_ ? run_->gameCamera() : nullptr;
    // A non-null ghostObject already proves that ghost and its ghostKorvan exist, so this test
    // must stay first for the later dereferences to hold. If one piece is missing, the HUD gets no
    // view at all.
    if (!ghostObject() || !player || !follow || !follow->gameCamera || !ghost->ghostKorvan->rider())
        return std::nullopt;
    const Rider* rider = ghost->ghostKorvan->rider();
    HUDScreen::GhostView view;
    // A rider without a head transform is marked at its own position instead.
    view.ghostHead = rider->headXForm ? rider->headXForm->position() : rider->transform()->position();
    view.player = player->transform()->position();
    view.viewportPoint = follow->gameCamera->WorldToViewportPoint(view.ghostHead);
    return view;
}

engine::GameObject* RunReplay::ghostObject() const
{
    // Null unless a challenge is running and its ghost has been created, so callers can use the
    // result as the test for a racing ghost.
    const KorvanReplay* ghost = KorvanReplayManager::ghostReplay();
    return ghost && ghost->ghostKorvan && KorvanReplayManager::ChallengingReplay() ? ghost->ghostKorvan->gameObject()
                                                                                    : nullptr;
}

void RunReplay::OnGameStart()
{
    KorvanReplayManager::NotifyOnGameStart();
}

void RunReplay::OnGameplayStart()
{
    KorvanReplayManager::NotifyOnGameplayStart();
    // The setting defaults to 0, so nothing is recorded here unless it has been stored as
    // non-zero.
    if (engine::Prefs::GetInt(RECORD_REPLAY_SETTING, 0) != 0)
        ReplayManager::StartRecording(false);
}

void RunReplay::OnAttached()
{
    if (KorvanReplayManager* manager = KorvanReplayManager::_instance)
        manager->NotifyAttachedToBoard();
}

void RunReplay::OnRested()
{
    if (KorvanReplayManager* manager = KorvanReplayManager::_instance)
        manager->NotifyOnRested();
}

void RunReplay::OnGameEnd()
{
    // OnDestroy calls this as well, so the latch keeps a run that ended normally from being
    // announced a second time.
    if (ended_)
        return;
    ended_ = true;
    KorvanReplayManager::NotifyOnGameEnd();
}

void RunReplay::Update()
{
    // A watched replay ends with its recorded end; one without (its run was
    // left before the crash was over) ends after its last frame.
    if (playbackEnded_ || !KorvanReplayManager::PlayingReplay())
        return;
    const KorvanReplay* replay = KorvanReplayManager::currentReplay();
    // A negative end timestamp means no end was recorded. If the last frame is at 42.0, playback
    // ends once the replay time passes 42.0 plus the grace. The empty check must precede back(),
    // which is undefined on an empty vector.
    if (replay && replay->endOfReplayTimestamp < 0.0f && !replay->frameTimestamps.empty() &&
        replay->CurrentReplayTime() > replay->frameTimestamps.back() + PLAYBACK_END_GRACE)
        EndPlayback();
}

void RunReplay::OnDestroy()
{
    // Comes first, while the hooks and the riders' pointers are still in place for the manager to
    // use.
    OnGameEnd();
    // The riders go with the scene; the replays stay with the controller.
    for (KorvanReplay* replay : {KorvanReplayManager::currentReplay(), KorvanReplayManager::ghostReplay()})
        if (replay) {
            // Left set, these would dangle once the scene's objects are gone, because the
            // recordings live on.
            replay->target = nullptr;
            replay->ghostKorvan = nullptr;
        }
    // These hooks are static, so one left behind could call into a destroyed run or player.
    KorvanReplayManager::playerKorvan.Clear();
    KorvanReplayManager::gameStartedAndIntroOver.Clear();
    KorvanReplay::crashTimescale.Clear();
    KorvanReplay::stopMusicAndPlayOutro.Clear();
    KorvanReplay::restartMusic.Clear();
    KorvanReplay::endGame.Clear();
    KorvanReplay::applyBoardSkin.Clear();
    HUDScreen::ghostRace.Clear();
}

// ---- screens ----

engine::GameObject* RunReplay::Canvas()
{
    // Created on the first request and then shared, so the viewer and photo screens sit on the
    // same canvas.
    if (canvas_)
        return canvas_;
    canvas_ = engine::GameObject::Create("ReplayCanvas");
    canvas_->AddComponent<engine::RectTransform>();
    auto* canvas = canvas_->AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(10);
    canvas->SetReferenceResolution({1280.0f, 720.0f});
    canvas_->AddComponent<engine::GraphicRaycaster>();
    return canvas_;
}

engine::GameObject* RunReplay::Screen(const char* layout)
{
    std::string error;
    engine::GameObject* tpl = engine::Templates::Load(layout, &error);
    // A failed load is logged and yields null; the screen's pointer then stays null, so the next
    // attempt to show it loads again.
    if (!tpl) {
        engine::Log::Warning(std::string("replay screens: ") + layout + ": " + error);
        return nullptr;
    }
    engine::GameObject* screen = engine::Instantiate(tpl, Canvas()->transform());
    // Kept off until ShowScreen opens it, which leaves time to set its callbacks and fields.
    screen->SetActive(false);
    return screen;
}

void RunReplay::ShowReplayViewer(bool shown)
{
    // Built only when it is to be shown; hiding a viewer that was never opened does nothing.
    if (!viewer_ && shown) {
        if (engine::GameObject* screen = Screen(VIEWER_LAYOUT))
            viewer_ = screen->GetComponent<ReplayScreen>();
        if (viewer_) {
            viewer_->endPlayback = [this] { EndPlayback(); };
            viewer_->screenshotMode = [this] {
                if (run_)
                    run_->ScreenshotMode();
            };
        }
    }
    if (viewer_)
        ShowScreen(*viewer_, shown);
}

bool RunReplay::PauseBlocked() const
{
    // The frame of the switch counts as blocked too, so a press that leaves photo mode is not also
    // taken as a pause in that frame.
    return photoOn_ || photoSwitchFrame_ == engine::Time::FrameCount();
}

void RunReplay::OnScreenshotMode(bool on, bool watching)
{
    // Recorded ahead of the screen work, so PauseBlocked is right even if the photo layout fails
    // to load.
    photoOn_ = on;
    photoSwitchFrame_ = engine::Time::FrameCount();
    if (!photo_ && on) {
        if (engine::GameObject* screen = Screen(PHOTO_LAYOUT))
            photo_ = screen->GetComponent<ScreenshotScreen>();
        if (photo_)
            photo_->screenshotSystem = photoRig_;
        if (photo_)
            photo_->leave = [this] {
                // ScreenshotMode serves for entering as well as leaving, so the state is checked
                // first; a late leave request must not switch the mode on again.
                if (run_ && run_->screenshotMode())
                    run_->ScreenshotMode();
            };
    }
    // The viewer gives way to the photo screen and returns afterwards. In a normal run it is left
    // alone.
    if (watching && viewer_)
        ShowScreen(*viewer_, !on);
    // The photo camera takes over from the camera of the run.
    if (run_) {
        // A watched replay is filmed by the action camera and a live run by the follow camera, so
        // the matching one is switched off on entry and back on when leaving.
        if (watching) {
            if (ActionCamera* action = run_->actionCamera())
                action->gameObject()->SetActive(!on);
        } else if (GameCamera* follow = run_->gameCamera()) {
            follow->gameObject()->SetActive(!on);
        }
    }
    if (photo_) {
        // The rider's middle spine, wherever a crash has thrown it.
        const Korvan* korvan = run_ ? run_->rider().korvan : nullptr;
        // Looked up again at each switch, before the screen is shown. Without a rider the previous
        // target is kept.
        if (korvan && korvan->rider())
            photo_->target = korvan->rider()->transform()->Find("MiddleSpine");
        ShowScreen(*photo_, on);
    }
}

} // namespace korvan
