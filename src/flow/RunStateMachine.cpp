#include "flow/RunStateMachine.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/AudioManager.h"
#include "core/GameData.h"
#include "engine/audio/AudioListener.h"
#include "flow/CourseSectionLink.h"
#include "flow/InterstitialPacing.h"
#include "engine/base/Clock.h"
#include "engine/base/Random.h"
#include "flow/RunReplay.h"
#include "flow/RunScreens.h"
#include "flow/RunMenuState.h"
#include "flow/RunSetup.h"
#include "flow/SkyboxRenderer.h"
#include "ui/SetRenderTargetOnEnable.h"
#include "core/GameManager.h"
#include "core/Global.h"
#include "course/RespawnPoint.h"
#include "course/ThemeInfo.h"
#include "missions/MissionsSystem.h"
#include "replay/KorvanReplayManager.h"
#include "screens/CreditsScreen.h"
#include "screens/SettingsScreen.h"
#include "screens/HUDScreen.h"
#include "screens/TutorialInputTrigger.h"
#include "screens/TutorialLogoTrigger.h"
#include "world/PowerupManager.h"
#include "flow/RunIntro.h"
#include "core/SessionTally.h"
#include "ui/Fader.h"
#include "flow/RunTouchControls.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "course/CourseStage.h"
#include "course/FaceCamera.h"
#include "course/WorldBuilder.h"
#include "course/WorldSection.h"
#include "engine/base/Log.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "online/InterstitialAd.h"
#include "rider/ActionCamera.h"
#include "rider/CameraNoise.h"
#include "rider/DynamicFOV.h"
#include "rider/GameCamera.h"
#include "rider/InputManager.h"
#include "rider/Korvan.h"
#include "rider/Lookat.h"
#include "rider/Rider.h"
#include "rider/ShadowScaler.h"
#include "rider/SkateController.h"
#include "rider/StreakController.h"
#include "rider/TimeScaleController.h"
#include "world/CrashEffect.h"
#include "world/DistanceBooster.h"

namespace korvan {

RunStateMachine* RunStateMachine::instance = nullptr;
int32_t RunStateMachine::courseSeed = -1;

void RunStateMachine::SeedSession(int32_t seed)
{
    courseSeed = seed;
    if (seed >= 0)
        engine::Random::InitState(static_cast<uint32_t>(seed));
}
engine::Event<LevelState> RunStateMachine::onStateChanged;
engine::Event<> RunStateMachine::onRunStarted;
engine::Event<float> RunStateMachine::onRunEnded;
engine::Event<bool> RunStateMachine::onPaused;
engine::Hook<bool()> RunStateMachine::pauseKey;

void RunStateMachine::Awake()
{
    instance = this;
}

void RunStateMachine::OnDestroy()
{
    ClearHooks();
    CourseSectionLink::Clear();
    if (paused_ && engine::Time::TimeScale() == 0.0f)
        engine::Time::SetTimeScale(1.0f);
    if (instance == this)
        instance = nullptr;
}

void RunStateMachine::Start()
{
    GameManager::RefreshCoins();
    Enter(LevelState::Load);
    NextState();
}

void RunStateMachine::NextState()
{
    switch (state_) {
    case LevelState::Load: StartTask(LoadState()); break;
    case LevelState::Intro: StartTask(IntroState()); break;
    case LevelState::ChallengeReplay: StartTask(ChallengeReplayState()); break;
    case LevelState::Play: StartTask(PlayState()); break;
    case LevelState::Replay: StartTask(ReplayState()); break;
    case LevelState::Crash: StartTask(CrashState()); break;
    case LevelState::Revive: StartTask(ReviveState()); break;
    case LevelState::GameOver: StartTask(GameOverState()); break;
    default: break;
    }
}

void RunStateMachine::ChangeState(LevelState state)
{
    if (state == state_)
        return;
    if (state != LevelState::Settings && state != LevelState::Credits) {
        Enter(state);
        return;
    }
    // A menu over the run: back to the state before it when it ends.
    if (state_ != LevelState::Settings && state_ != LevelState::Credits)
        beforeMenu_ = state_;
    Enter(state);
    UIScreen* screen = nullptr;
    if (state == LevelState::Settings)
        screen = engine::GameObject::FindObjectOfType<SettingsScreen>(true);
    else
        screen = engine::GameObject::FindObjectOfType<CreditsScreen>(true);
    StartTask(RunMenuState::Show(
        screen, [this, state] { return state_ == state; },
        [this, state] {
            if (state_ == state)
                Enter(beforeMenu_);
        }));
}

void RunStateMachine::OnApplicationPause(bool paused)
{
    // Time in the background never counts towards the next interstitial.
    InterstitialPacing::OnApplicationPause(paused, engine::Clock::UtcNow());
    if (paused)
        AutoPause();
    GameManager::onApplicationPause.Invoke(paused);
}

bool RunStateMachine::playerHasControl() const
{
    return input_ && !input_->blockJump && !input_->blockTurn;
}

void RunStateMachine::AutoPause()
{
    // Not over photo mode, a pause already up, the how-to-play the player
    // has not seen yet or a moment the input is held (the intro, the
    // tutorial): those have their own way back.
    if (state_ != LevelState::Play && state_ != LevelState::Replay)
        return;
    if (screenshotMode_ || paused_ || !playerHasControl())
        return;
    if (!GameData::IsLoaded() || !GameData::GetFlag(GameData::GameFlag::ViewedHowToPlay))
        return;
    // The pause screen opens with the pause (the run's screens follow onPaused).
    Pause(true);
}

void RunStateMachine::OnApplicationQuit()
{
    // What the run has changed reaches the disk.
    InterstitialAd::CleanUp();
    GameData::Save();
}

void RunStateMachine::Enter(LevelState state)
{
    state_ = state;
    history_.push_back(state);
    engine::Log::Info("run state: " + std::string(ToString(state)));
    onStateChanged.Invoke(state);
}

void RunStateMachine::InstallHooks()
{
    Korvan* k = rider_.korvan;
    SkateController::runPlayerRider.Set([k]() -> ISkateRider* { return k; });
    Korvan::runKorvan.Set([k] { return k; });
    GameCamera* cam = camera_;
    SkateController::followCamera.Set([cam]() -> IFollowCamera* { return cam; });
    // Play is allowed as the opening's second shot begins.
    shotBToken_ = GameCamera::onShotBStart.Subscribe([this] { StartGameplay(); });
    DistanceBooster::setCameraOverride.Set([cam](engine::Transform* pose) { cam->xFormOveride = pose; });
    DistanceBooster::cameraTarget.Set([cam] { return cam->cameraTarget.Get(); });
    TutorialLogoTrigger::setCameraTargetOffset.Set([cam](const glm::vec3& offset) { cam->SetCameraTargetOffset(offset); });
    TutorialLogoTrigger::clearCameraTargetOffset.Set(
        [cam](float seconds, const engine::AnimationCurve& curve) { cam->ClearCameraTargetOffset(seconds, curve); });
    FaceCamera::followCamera.Set([cam] { return cam->gameCameraXform; });
    Korvan::firstSection.Set([this]() -> IWorldSection* { return CourseSectionLink::For(FirstSection()); });
    SkateController::notifyGrounded.Set(RunReplay::NotifyGrounded);
    InputManager::isGamePaused.Set([this] { return paused_; });
    ActionCamera* action = actionCamera_;
    SkateController::setCrashObject.Set([action](engine::Transform* node) { action->crashObject = node; });
    TimeScaleController::runScreenshotMode.Set([this] { return screenshotMode_; });
    StreakController::runPlaying.Set([this] { return playing_; });
    SkateController* controller = rider_.controller;
    TutorialInputTrigger::boardGrounded = [controller] { return controller->isGrounded(); };
}

void RunStateMachine::ClearHooks()
{
    SkateController::runPlayerRider.Clear();
    SkateController::followCamera.Clear();
    GameCamera::onShotBStart.Unsubscribe(shotBToken_);
    shotBToken_ = 0;
    DistanceBooster::setCameraOverride.Clear();
    DistanceBooster::cameraTarget.Clear();
    TutorialLogoTrigger::setCameraTargetOffset.Clear();
    TutorialLogoTrigger::clearCameraTargetOffset.Clear();
    FaceCamera::followCamera.Clear();
    // The replay controller keeps its own grounded notice.
    SkateController::notifyGrounded.Set(RunReplay::NotifyGrounded);
    SkateController::setCrashObject.Clear();
    Korvan::runKorvan.Clear();
    Korvan::firstSection.Clear();
    Korvan::enterCrashState.Clear();
    InputManager::isGamePaused.Clear();
    TimeScaleController::runScreenshotMode.Clear();
    StreakController::runPlaying.Clear();
    TutorialInputTrigger::boardGrounded = nullptr;
    TutorialInputTrigger::replayActive = nullptr;
}

engine::Task RunStateMachine::LoadState()
{
    // A watched or raced replay chooses the run's way in (read before the
    // run set-up, which hands the next-run choice to the replay controller).
    firstState_ = RunReplay::FirstState();
    // The course's tutorial volumes ask as they are placed.
    TutorialInputTrigger::replayActive = [this] { return replayRun(); };
    BuildScene();
    co_await engine::NextFrame();

    // The play session begins: the picture (and the sound) comes up from
    // black, and the first state takes over.
    if (Fader* fader = Fader::instance)
        fader->FadeIn(LOAD_FADE_TIME, true, nullptr);
    Enter(firstState_);
    NextState();

    // The section pool is built (or re-themed) one template a frame after
    // the hand-over; Play and Replay wait for it under a black screen.
    co_await engine::WaitRealSeconds(LOAD_FADE_TIME);
    if (builder_)
        builder_->StartTask(builder_->PoolSectionsAsync());
}

engine::Task RunStateMachine::WaitForSectionPools()
{
    if (!builder_ || builder_->hasSectionPools())
        co_return;
    Fader* fader = Fader::instance;
    if (fader) {
        fader->AbortFadeInProgress();
        fader->SetFadeLevel(1.0f, true);
    }
    heldBlack_ = true;
    SessionTally::Add("run.black-hold");
    engine::WaitUntil ready([this] { return !builder_ || builder_->hasSectionPools(); });
    co_await ready;
    heldBlack_ = false;
    if ((fader = Fader::instance))
        fader->SetFadeLevel(0.0f, true);
}

engine::Task RunStateMachine::IntroState()
{
    RunIntro::Result intro;
    co_await RunIntro::Play(introRoot, input_, restartedLevel, intro);
    introSkipped = intro.skipped;
    if (!Still(LevelState::Intro))
        co_return;
    Enter(LevelState::Play);
    NextState();
}

engine::Task RunStateMachine::ChallengeReplayState()
{
    // Racing a ghost skips the opening: the run and the ghost's clock
    // start together, the ghost half a second ahead.
    introSkipped = true;
    if (input_) {
        input_->blockJump = true;
        input_->blockTurn = true;
    }
    if (HUDScreen* hud = HUDScreen::instance)
        hud->StartCinematicMode();
    co_await engine::NextFrame();
    if (!Still(LevelState::ChallengeReplay))
        co_return;
    Enter(LevelState::Play);
    NextState();
}

engine::Task RunStateMachine::PlayState()
{
    if (!revived_) {
        co_await WaitForSectionPools();
        startingBestDistance_ = GameData::IsLoaded() ? GameData::GetTravelledDistanceMax() : 0.0f;
        SetupGameStart();
        if (CourseNeverBegins())
            co_return;
    }
    actionCamera_->Deactivate();
    // The opening shots (from the second one after a skipped intro, or
    // straight to it when racing a ghost); play is allowed as the second
    // shot begins.
    camera_->Activate(introSkipped);
    if (!allowInput) {
        engine::WaitUntil allowed([this] { return allowInput || !Still(LevelState::Play); });
        co_await allowed;
    }
    engine::WaitUntil crash([this] { return !Still(LevelState::Play) || rider_.controller->isCrashed(); });
    co_await crash;
    if (!Still(LevelState::Play))
        co_return;
    if (screenshotMode_)
        ScreenshotMode();
    Enter(LevelState::Crash);
    NextState();
}

engine::Task RunStateMachine::CrashState()
{
    playing_ = false;
    if (AudioManager::instance)
        AudioManager::instance->StopMusic();
    respawn_ = RespawnAfterCrash();
    respawnRotation_ = engine::Quaternion::LookRotation(FirstSection() ? RespawnForward() : glm::vec3(0, 0, 1));
    if (timeScale_)
        timeScale_->SetTimescale(0.3f, 1.0f);
    camera_->Deactivate();
    actionCamera_->Activate();
    // The crash is shown until the thrown body has come to rest with no
    // crash effect running, or the crash screen is skipped; a revive
    // asked for during it continues the run.
    RunScreens* screens = RunScreens::instance;
    const double shownFrom = engine::Time::UnscaledTimeAsDouble();
    const Rider* body = rider_.korvan ? rider_.korvan->rider() : nullptr;
    engine::WaitUntil over([this, screens, shownFrom, body] {
        if (reviveRequested || (screens && screens->CrashSkipped()))
            return true;
        if (body && body->korvanAtRest && !CrashEffect::active)
            return true;
        return engine::Time::UnscaledTimeAsDouble() - shownFrom >= CRASH_REST_LIMIT;
    });
    co_await over;
    if (!Still(LevelState::Crash))
        co_return;
    if (reviveRequested) {
        reviveRequested = false;
        reviveCount_ += 1;
        actionCamera_->Deactivate();
        if (Revive()) {
            Enter(LevelState::Play);
            NextState();
            co_return;
        }
        replay_->OnRested();
        Enter(LevelState::GameOver);
        NextState();
        co_return;
    }
    // The revive offer, once per run when the run qualifies.
    if (screens && screens->ReviveEligible()) {
        reviveCount_ += 1;
        Enter(LevelState::Revive);
        NextState();
        co_return;
    }
    actionCamera_->Deactivate();
    replay_->OnRested();
    Enter(LevelState::GameOver);
    NextState();
}

engine::Task RunStateMachine::ReviveState()
{
    RunScreens* screens = RunScreens::instance;
    if (screens)
        co_await screens->ReviveOffer(*this);
    if (!Still(LevelState::Revive))
        co_return;
    actionCamera_->Deactivate();
    if (revived_) {
        CrashEffect::Cancel();
        Enter(LevelState::Play);
        NextState();
        co_return;
    }
    replay_->OnRested();
    Enter(LevelState::GameOver);
    NextState();
}

engine::Task RunStateMachine::GameOverState()
{
    reviveCount_ = 0;
    reviveRequested = false;
    // The game-over screen takes it from here: it saves the run and leaves
    // the scene for another run or home.
    if (RunScreens::instance && RunScreens::instance->gameOver()) {
        EndRun(false);
        co_return;
    }
    EndRun(true);
    co_await engine::WaitRealSeconds(GAME_OVER_TIME);
    engine::SceneManager::LoadScene(HOME_SCENE);
}

void RunStateMachine::BuildScene()
{
    RunRider::NameLayers();
    engine::GameObject* managers = engine::GameObject::Create("Managers");
    input_ = managers->AddComponent<InputManager>();
    timeScale_ = managers->AddComponent<TimeScaleController>();
    managers->AddComponent<RunTouchControls>()->input = input_;

    replay_ = gameObject()->AddComponent<RunReplay>();
    RunReplay::PrepareCourse(courseSeed);
    // The course past the start section is built by the run's set-up; the
    // section pool comes after the Load state's hand-over.
    const CourseStage stage = CourseStage::Build(-1, false, false);
    builder_ = stage.builder;
    if (engine::GameObject* start = engine::GameObject::Find(WorldBuilder::START_SECTION_NAME))
        startSection_ = start->GetComponent<WorldSection>();
    viewpoint_ = stage.target;
    engine::GameObject* sun = engine::GameObject::Find("Sun");
    RunSetup::ApplyLighting(ThemeInfo::current(), sun ? sun->transform() : nullptr);
    // A sky of another theme (a raced ghost's) goes before this one's comes.
    SkyboxRenderer::Unload(-1);
    SkyboxRenderer::ApplySkybox(-1);
    // The stage's fixed camera gives way to the follow camera.
    if (stage.camera)
        stage.camera->gameObject()->SetActive(false);

    start_ = {0.0f, 0.0f, START_Z};
    rider_ = RunRider::Build(start_);
    startSkip_ = engine::GameObject::Create("StartSkipPosition")->transform();
    startSkip_->SetPosition({0.0f, 0.0f, START_SKIP_Z});
    camera_ = GameCamera::Create();
    // Distant small things are not drawn.
    if (camera_->gameCamera) {
        camera_->gameCamera->SetLayerCullDistances(RunSetup::CullDistances());
        // The sun's shadows reach as far as the rider is from the camera,
        // and a little beyond.
        auto* shadows = camera_->gameObject()->AddComponent<ShadowScaler>();
        shadows->sourceCamera = camera_->gameCamera;
        shadows->target = rider_.korvan->cameraTarget;
        // At a reduced quality the run's view joins the smaller picture.
        camera_->gameCamera->gameObject()->AddComponent<SetRenderTargetOnEnable>();
    }
    engine::GameObject* action = engine::GameObject::Create("ActionCamera");
    actionCamera_ = action->AddComponent<ActionCamera>();
    actionCamera_->movement = rider_.controller;
    engine::Transform* spine = rider_.root->transform()->Find("Character/Korvan/Rider/Body/MiddleSpine");
    actionCamera_->cameraTarget = spine ? spine : rider_.root->transform();
    actionCamera_->obstructionMask = (1 << RunRider::LAYER_ENVIRONMENT) | (1 << RunRider::LAYER_HAZARD);
    actionCamera_->fovHeight = ACTION_FRAMING_HEIGHT;
    // Its helpers: the framing and the aim of its shots, the shadows while
    // it films, and a hand-held sway of the camera in replays.
    action->AddComponent<DynamicFOV>()->SetEnabled(false);
    action->AddComponent<Lookat>()->SetEnabled(false);
    action->AddComponent<ShadowScaler>()->SetEnabled(false);
    engine::GameObject* handheld = engine::GameObject::Create("Handheld");
    handheld->transform()->SetParent(action->transform(), false);
    auto* sway = handheld->AddComponent<CameraNoise>();
    sway->heightScale = REPLAY_SWAY_HEIGHT;
    sway->widthScale = REPLAY_SWAY_WIDTH;
    sway->horizontalNoise = true;
    sway->timeScale = REPLAY_SWAY_RATE;
    sway->SetEnabled(false);
    InstallHooks();
}

engine::Task RunStateMachine::ReplayState()
{
    // The last run plays back on the rider, filmed by the action camera,
    // to its end (or the viewer's skip); then the game is over.
    co_await WaitForSectionPools();
    SetupGameStart();
    if (CourseNeverBegins())
        co_return;
    rider_.korvan->EnableMovement(true);
    running_ = true;
    replay_->ShowReplayViewer(true);
    camera_->Deactivate();
    actionCamera_->Activate();
    // A hand-held sway for the length of the replay.
    actionCamera_->handheldWobble = true;
    engine::WaitUntil ended([this] {
        // The distance counts while the played rider rides.
        playing_ = !rider_.controller->isCrashed();
        return replay_->playbackEnded();
    });
    co_await ended;
    if (screenshotMode_)
        ScreenshotMode();
    actionCamera_->handheldWobble = false;
    actionCamera_->Deactivate();
    replay_->ShowReplayViewer(false);

    // A watched run is not one of the player's runs: nothing is counted.
    Enter(LevelState::GameOver);
    playing_ = false;
    running_ = false;
    engine::Time::SetTimeScale(1.0f);
    replay_->OnGameEnd();
    onRunEnded.Invoke(runDistance_);
    co_await engine::WaitRealSeconds(GAME_OVER_TIME);
    engine::SceneManager::LoadScene(HOME_SCENE);
}

bool RunStateMachine::CourseNeverBegins()
{
    if (FirstSection())
        return false;
    // A course grammar that yields no section (empty or damaged) gives a
    // road that never begins: said once, and the run ends unplayed.
    engine::Log::Error("run: the course grammar yields no section; the run cannot be played");
    EndRun(false);
    engine::SceneManager::LoadScene(HOME_SCENE);
    return true;
}

WorldSection* RunStateMachine::FirstSection() const
{
    // The builder's first section once it has one; before that (while its
    // pools were still filling at the start) the one after the start section.
    if (WorldSection* first = builder_ ? builder_->GetFirstSection() : nullptr)
        return first;
    return startSection_ ? startSection_->next.Get() : nullptr;
}

void RunStateMachine::SetupGameStart()
{
    // The respawn marker starts at the skip position; the rider is loaded
    // standing at the start, grounded, still.
    RespawnPoint::ResetRespawn(startSkip_);
    GameData::ResetSessionStats();
    runDistance_ = 0.0f;
    revived_ = false;
    crashed_ = false;
    rider_.korvan->EnableMovement(false);
    actionCamera_->Init(actionCamera_->cameraTarget);
    actionCamera_->Deactivate();
    camera_->Init();
    // The replay mode first (record, play or race), then the course: the
    // sections placed now take their traffic seeds from the replay played
    // back, or have them recorded.
    replay_->StartRun(*this);
    if (builder_) {
        const Rider* body = rider_.korvan ? rider_.korvan->rider() : nullptr;
        engine::Transform* follow = body && body->pelvis ? body->pelvis : viewpoint_;
        builder_->StartBuild(follow);
    }
    gameStarted = true;
    gameStartedAndIntroOver = true;
    if (introSkipped && !revived_) {
        auto* collider = rider_.root->GetComponent<engine::CharacterController>();
        if (collider)
            collider->SetEnabled(false);
        rider_.root->transform()->SetPosition(startSkip_->position());
        if (collider)
            collider->SetEnabled(true);
        rider_.controller->Ground();
        // The rig starts where the rider does.
        camera_->Init();
    }
    if (!KorvanReplayManager::PlayingReplay())
        MissionsSystem::StartRound();
    onGameStarted.Invoke();
    // Releases the hold taken while the game scene loaded.
    Global::EnableScreenDimmer();
    replay_->OnGameStart();
}

bool RunStateMachine::tutorialRun() const
{
    return !replayRun() && GameData::IsLoaded() && !GameData::GetFlag(GameData::GameFlag::ViewedHowToPlay);
}

void RunStateMachine::StartGameplay()
{
    allowInput = true;
    // Jumping at once, turning a moment later (game time); on the first
    // run the lesson keeps both and the bars until it starts.
    if (!tutorialRun()) {
        if (HUDScreen* hud = HUDScreen::instance) {
            if (hud->isCinematicMode())
                hud->EndCinematicMode();
            hud->ShowWidgets(true, false);
        }
        if (input_) {
            input_->blockJump = false;
            turnDelay_ = turnInputDelay;
            if (turnDelay_ <= 0.0f)
                input_->blockTurn = false;
        }
    }
    rider_.korvan->EnableMovement(true);
    playing_ = true;
    running_ = true;
    replay_->OnGameplayStart();
    onGameplayStarted.Invoke();
    onRunStarted.Invoke();
    RunSetup::ApplyHeadstart(PowerupManager::instance);
}

void RunStateMachine::Update()
{
    if (!rider_.root)
        return;
    if (turnDelay_ > 0.0f) {
        turnDelay_ -= engine::Time::DeltaTime();
        if (turnDelay_ <= 0.0f && input_)
            input_->blockTurn = false;
    }
    const glm::vec3 p = rider_.root->transform()->position();
    // The course is built ahead of the rider.
    if (viewpoint_)
        viewpoint_->SetPosition(p);
}

void RunStateMachine::LateUpdate()
{
    // The run's distance, once the frame has moved the rider: how far down
    // the course (along z) the rider's body is from the start, from the
    // run's set-up on (the throw of a crash included) until the run is over
    // (the game over, the save and the run's end all see one distance).
    if (!rider_.root || !gameStartedAndIntroOver || state_ == LevelState::GameOver)
        return;
    const Rider* body = rider_.korvan ? rider_.korvan->rider() : nullptr;
    const engine::Transform* pelvis = body && body->pelvis ? body->pelvis : rider_.root->transform();
    runDistance_ = pelvis->position().z - start_.z;
    GameData::travelledDistance = runDistance_;
}

void RunStateMachine::Pause(bool paused)
{
    if (paused == paused_ || !timeScale_ || (paused && replay_ && replay_->PauseBlocked()))
        return;
    paused_ = paused;
    if (paused)
        timeScale_->Pause();
    else
        timeScale_->UnPause();
    onPaused.Invoke(paused);
}

void RunStateMachine::MuteGame()
{
    if (muted_)
        return;
    muted_ = true;
    unmutedFrameRate_ = engine::Time::TargetFrameRate();
    TimeScaleController* owner = TimeScaleController::instance;
    pausedBeforeMute_ = owner && owner->isPaused();
    // Pausing a paused owner would lose the time scale it goes back to.
    if (owner && !pausedBeforeMute_)
        owner->Pause();
    engine::Time::SetTargetFrameRate(10);
    engine::AudioListener::SetVolume(0.0f);
}

void RunStateMachine::UnmuteGame()
{
    if (!muted_)
        return;
    muted_ = false;
    TimeScaleController* owner = TimeScaleController::instance;
    if (owner && !pausedBeforeMute_)
        owner->UnPause();
    engine::Time::SetTargetFrameRate(unmutedFrameRate_);
    const AudioManager* audio = AudioManager::instance;
    engine::AudioListener::SetVolume(!audio || audio->IsSoundEnabled() ? 1.0f : 0.0f);
}

void RunStateMachine::ScreenshotMode()
{
    if (!timeScale_)
        return;
    screenshotMode_ = !screenshotMode_;
    timeScale_->SetScreenShotState();
    if (replay_)
        replay_->OnScreenshotMode(screenshotMode_, state_ == LevelState::Replay);
}

bool RunStateMachine::CanRevive() const
{
    return (state_ == LevelState::Crash || state_ == LevelState::Revive) && !revived_;
}

glm::vec3 RunStateMachine::RespawnAfterCrash() const
{
    // From the start of the section after the crash, the first spot down
    // the course with open road: nothing solid at body height in a few
    // metres ahead (the revived rider must not land in what threw it).
    const glm::vec3 p = rider_.root->transform()->position();
    glm::vec3 from = p + glm::vec3(0.0f, 0.0f, 10.0f);
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    if (auto* link = dynamic_cast<CourseSectionLink*>(rider_.korvan->currentSection_)) {
        if (WorldSection* next = link->section().next.Get()) {
            if (engine::Transform* s = next->GetStartPoint())
                from = s->position();
        } else if (engine::Transform* e = link->section().GetEndPoint()) {
            from = e->position();
        }
        forward = link->GetForward(from);
    }
    forward.y = 0.0f;
    forward = glm::length(forward) > 1e-4f ? glm::normalize(forward) : glm::vec3(0.0f, 0.0f, 1.0f);
    const int solid = (1 << RunRider::LAYER_HAZARD) | (1 << RunRider::LAYER_ENVIRONMENT) | 1;
    for (float ahead = 0.0f; ahead <= RESPAWN_SEARCH; ahead += 2.0f) {
        const glm::vec3 spot = from + forward * ahead;
        bool clear = true;
        for (float step = 0.0f; step <= RESPAWN_CLEARANCE && clear; step += 1.0f)
            clear = !engine::Physics::CheckSphere(spot + forward * step + glm::vec3(0.0f, 1.0f, 0.0f), 0.7f, solid,
                                                  engine::QueryTriggerInteraction::Ignore);
        if (clear)
            return spot;
    }
    return from;
}

glm::vec3 RunStateMachine::RespawnForward() const
{
    glm::vec3 f{0.0f, 0.0f, 1.0f};
    if (auto* link = dynamic_cast<CourseSectionLink*>(rider_.korvan->currentSection_))
        f = link->GetForward(respawn_);
    f.y = 0.0f;
    return glm::length(f) > 1e-4f ? glm::normalize(f) : glm::vec3(0.0f, 0.0f, 1.0f);
}

bool RunStateMachine::Revive()
{
    if (!CanRevive())
        return false;
    revived_ = true;
    if (AudioManager* audio = AudioManager::instance) {
        audio->StartMusic();
        audio->IntroSkipped();
    }
    engine::GameObject* point = engine::GameObject::Create("RespawnPoint");
    point->transform()->SetPosition(respawn_ + glm::vec3(0.0f, 0.1f, 0.0f));
    point->transform()->SetRotation(respawnRotation_);
    // The collider is moved with its object, not swept from the crash.
    auto* collider = rider_.root->GetComponent<engine::CharacterController>();
    if (collider)
        collider->SetEnabled(false);
    rider_.korvan->Revive(point->transform());
    if (collider)
        collider->SetEnabled(true);
    engine::Object::Destroy(point);
    // The revived rider rolls off at the board's start speed.
    rider_.controller->Load();
    rider_.controller->Ground();
    rider_.controller->EnableMovement(true);
    // The crash's slow motion ends with it: left running, it would slow
    // the revived run down again.
    if (timeScale_)
        timeScale_->ResetInOut();
    engine::Time::SetTimeScale(1.0f);
    // The game camera takes its node back from the action camera at the respawn point.
    camera_->Reset(respawn_ + glm::vec3(0.0f, 0.1f, 0.0f), respawnRotation_);
    playing_ = true;
    replay_->OnAttached();
    return true;
}

void RunStateMachine::EndRun(bool save)
{
    playing_ = false;
    running_ = false;
    engine::Time::SetTimeScale(1.0f);
    GameData* data = save ? GameData::current.get() : nullptr;
    if (data) {
        data->runCount += 1;
        data->travelledDistanceTotal += runDistance_;
        data->travelledDistanceMax = std::max(data->travelledDistanceMax, runDistance_);
        data->grindsCompletedTotal += GameData::grindsCompleted;
        data->tricksCompletedTotal += GameData::tricksCompleted;
        GameData::Save();
    }
    replay_->OnGameEnd();
    onRunEnded.Invoke(runDistance_);
}

} // namespace korvan
