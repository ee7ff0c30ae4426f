#include "flow/RunScreens.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/GameData.h"
#include "core/Global.h"
#include "flow/RunOverlays.h"
#include "flow/RunStateMachine.h"
#include "flow/StandInAds.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "replay/KorvanReplayManager.h"
#include "rider/TrickController.h"
#include "rider/TrickData.h"
#include "screens/AdService.h"
#include "screens/CrashScreen.h"
#include "screens/GameOverScreen.h"
#include "screens/GameOverServices.h"
#include "screens/HUDScreen.h"
#include "screens/IntroScreen.h"
#include "screens/HeadStartDialog.h"
#include "screens/MissionScreen.h"
#include "screens/MissionUpdatesScreen.h"
#include "screens/PauseScreen.h"
#include "screens/ReviveScreen.h"
#include "screens/ScreenServices.h"
#include "screens/UIKeys.h"
#include "screens/UITricks.h"
#include "ui/DeviceMargin.h"
#include "ui/DeviceOrientation.h"
#include "ui/Fader.h"
#include "ui/Gamepad.h"
#include "ui/UIScreenManager.h"
#include "ui/UIScreenSceneAttribute.h"
#include "ui/ZindleStandaloneInputModule.h"
#include "ui/ZindleTouchInputModule.h"
#include "engine/scene/InputBackend.h"
#include "engine/scene/Engine.h"
#include "world/CoinBlinger.h"
#include "world/DistanceBooster.h"

namespace korvan {

RunScreens* RunScreens::instance = nullptr;

namespace {

// The coin counters the run's coins fly into.
constexpr const char* HUD_COINS = "Coins/Icon";
constexpr const char* GAME_OVER_COINS = "Main/Wallet/Icon";

// The run's own screens, built from their layouts under the game scene's
// canvas in this order (later ones draw over earlier ones).
const bool runScreensMarked =
    UIScreenSceneAttribute::Mark<HUDScreen>(RunScreens::SCENE, 0, UIScreenSceneAttribute::Layout("Korvan/UI/HUD")) &&
    UIScreenSceneAttribute::Mark<PauseScreen>(RunScreens::SCENE, 10,
                                              UIScreenSceneAttribute::Layout("Korvan/UI/Pause")) &&
    UIScreenSceneAttribute::Mark<CrashScreen>(RunScreens::SCENE, 20,
                                              [](engine::Transform* c) -> UIScreen* {
                                                  return RunOverlays::BuildCrash(c);
                                              }) &&
    UIScreenSceneAttribute::Mark<ReviveScreen>(RunScreens::SCENE, 30,
                                               [](engine::Transform* c) -> UIScreen* {
                                                   return RunOverlays::BuildRevive(c);
                                               }) &&
    UIScreenSceneAttribute::Mark<GameOverScreen>(RunScreens::SCENE, 40,
                                                 UIScreenSceneAttribute::Layout("Korvan/UI/GameOver")) &&
    // The mission list the game over opens.
    UIScreenSceneAttribute::Mark<MissionScreen>(RunScreens::SCENE, 50,
                                                UIScreenSceneAttribute::Layout("Korvan/UI/Missions"));

// The mission updates overlay (not a screen of the registry: it shows over
// the game over while the round's notices last), hidden until shown.
MissionUpdatesScreen* BuildMissionUpdates(engine::Transform* parent)
{
    std::string error;
    engine::GameObject* layout = engine::Templates::Load("Korvan/UI/MissionUpdates", &error);
    if (!layout) {
        engine::Log::Error("screen layout MissionUpdates missing: " + error);
        return nullptr;
    }
    engine::GameObject* go = engine::Instantiate(layout, parent);
    go->SetActive(false);
    return go->GetComponent<MissionUpdatesScreen>();
}

} // namespace

void RunScreens::Awake()
{
    instance = this;
    Build();
    // The screens reach the run only once every one is built (building
    // wakes the layouts, which must not yet act on the run).
    ScreenServices::current = &services_;
    GameOverServices::current = &gameOverServices_;
    StandInAds::Ensure();
    stateToken_ = RunStateMachine::onStateChanged.Subscribe([this](LevelState s) { OnState(s); });
    pausedToken_ = RunStateMachine::onPaused.Subscribe([this](bool p) { OnPaused(p); });
    RunStateMachine::pauseKey.Set([this] { return OnPauseKey(); });
    // A booster's action camera hides the run's screens while it flies.
    DistanceBooster::showScreens.Set([this](bool shown) {
        if (screens_)
            screens_->Show(shown);
    });
    // The replay controller's notes show on the HUD.
    feedbackToken_ = KorvanReplayManager::OnFeedback.Subscribe([](const std::string& text) {
        HUDScreen::onFeedback.Invoke(text);
    });
}

void RunScreens::OnDestroy()
{
    RunStateMachine::onStateChanged.Unsubscribe(stateToken_);
    RunStateMachine::onPaused.Unsubscribe(pausedToken_);
    RunStateMachine::pauseKey.Clear();
    DistanceBooster::showScreens.Clear();
    KorvanReplayManager::OnFeedback.Unsubscribe(feedbackToken_);
    if (TrickController* t = boundTricks_.Get()) {
        t->onReward.Unsubscribe(rewardToken_);
        t->onFinalize.Unsubscribe(finalizeToken_);
    }
    if (ScreenServices::current == &services_)
        ScreenServices::current = nullptr;
    if (GameOverServices::current == &gameOverServices_)
        GameOverServices::current = nullptr;
    if (instance == this)
        instance = nullptr;
}

void RunScreens::Build()
{
    engine::GameObject* canvasObject = engine::GameObject::Create("Canvas", transform());
    canvasObject->AddComponent<engine::RectTransform>();
    canvas_ = canvasObject->AddComponent<engine::Canvas>();
    canvas_->SetReferenceResolution({1280.0f, 720.0f});
    canvas_->SetMatchWidthOrHeight(0.5f);
    canvasObject->AddComponent<engine::GraphicRaycaster>();
    // The screen's turns reach the HUD's safe-area margins.
    canvasObject->AddComponent<DeviceOrientation>();
    if (!engine::EventSystem::current()) {
        engine::GameObject* events = engine::GameObject::Create("EventSystem", transform());
        events->AddComponent<engine::EventSystem>();
        standaloneModule_ = events->AddComponent<ZindleStandaloneInputModule>();
        standaloneModule_->forceModuleActive = true;
        // A device that has only a touch screen (no mouse, gamepad or
        // remote) presses the run's buttons through the touch module.
        const engine::InputBackend& in = engine::Engine::input();
        const auto names = in.GetJoystickNames();
        const bool pads = std::any_of(names.begin(), names.end(), [](const std::string& n) { return !n.empty(); });
        if (in.touchSupported() && !in.mousePresent() && !pads) {
            touchModule_ = events->AddComponent<ZindleTouchInputModule>();
            PickInputModule(LevelState::None);
        }
    }
    engine::Transform* c = canvasObject->transform();

    // Every screen marked for the game scene, the run's own and those of
    // later overlays, is built and registered by type.
    (void)runScreensMarked;
    screens_ = canvasObject->AddComponent<UIScreenManager>();
    screens_->BuildMarked(SCENE, c);
    // The screens' marked rectangles keep clear of the device's cut-outs,
    // measured in the canvas's units.
    canvasObject->AddComponent<DeviceMargin>();
    hud_ = screens_->Get<HUDScreen>();
    pause_ = screens_->Get<PauseScreen>();
    crash_ = screens_->Get<CrashScreen>();
    revive_ = screens_->Get<ReviveScreen>();
    gameOver_ = screens_->Get<GameOverScreen>();
    if (hud_) {
        hud_->pauseScreen = pause_;
        tricks_ = RunOverlays::BuildTricks(hud_->transform());
    }
    if (gameOver_) {
        headStart_ = RunOverlays::BuildHeadStart(gameOver_->transform());
        gameOver_->headStartDialog = headStart_;
    }
    // The intro's overlay, shown while the cut-scene plays.
    engine::GameObject* intro = engine::GameObject::Create("Intro", c);
    intro->AddComponent<engine::RectTransform>();
    intro->SetActive(false);
    intro_ = intro->AddComponent<IntroScreen>();
    // Over the game-over screen: the mission list it opens and the round's
    // mission notices.
    if (gameOver_)
        gameOver_->missionScreen = screens_->Get<MissionScreen>();
    missionUpdates_ = BuildMissionUpdates(c);
    // The coin fly-in of the run's coins (pickups, trick and mission
    // rewards, the game over's videos), over the screens.
    coinFlyIn_ = RunOverlays::BuildCoinFlyIn(c, canvas_->referenceResolution().y);
    AimCoins(hud_, HUD_COINS);
    // The fade over everything, last so it draws on top.
    engine::GameObject* fade = RunOverlays::Fill("Fader", c, engine::Color(0.0f, 0.0f, 0.0f, 1.0f));
    fade->AddComponent<Fader>();
}

void RunScreens::Show(UIScreen* screen, bool shown)
{
    if (!screen)
        return;
    if (shown)
        UIScreenManager::Open(*screen);
    else
        UIScreenManager::Close(*screen);
}

void RunScreens::AimCoins(UIScreen* screen, const char* counter)
{
    if (!coinFlyIn_ || !screen)
        return;
    if (engine::Transform* t = screen->transform()->Find(counter))
        coinFlyIn_->coinTargetNode = t;
}

void RunScreens::PickInputModule(LevelState state)
{
    ZindleTouchInputModule* touch = touchModule_.Get();
    ZindleStandaloneInputModule* standalone = standaloneModule_.Get();
    if (!touch || !standalone)
        return;
    // The touch module never drags: the game over's lists scroll under the
    // standalone module, which also takes touches.
    const bool lists = state == LevelState::GameOver;
    touch->SetEnabled(!lists);
    standalone->SetEnabled(lists);
}

void RunScreens::OnState(LevelState state)
{
    PickInputModule(state);
    Show(intro_, state == LevelState::Intro);
    switch (state) {
    case LevelState::Play:
        Show(crash_, false);
        Show(revive_, false);
        // No lesson panel on a watched or raced run.
        if (hud_ && RunStateMachine::instance)
            hud_->replayActive = RunStateMachine::instance->replayRun();
        Show(hud_, true);
        AimCoins(hud_, HUD_COINS);
        BindTricks();
        break;
    case LevelState::Crash:
        skipRevive_ = false;
        Show(pause_, false);
        Show(hud_, false);
        Show(crash_, true);
        break;
    case LevelState::Revive:
        Show(crash_, false);
        break;
    case LevelState::GameOver:
        Show(pause_, false);
        Show(hud_, false);
        Show(crash_, false);
        Show(revive_, false);
        Show(gameOver_, true);
        AimCoins(gameOver_, GAME_OVER_COINS);
        break;
    default:
        break;
    }
}

void RunScreens::OnPaused(bool paused)
{
    // However the run was paused (the key, the application going to the background), the
    // pause screen is what brings it back.
    const RunStateMachine* run = RunStateMachine::instance;
    if (paused && pause_ && run && (run->state() == LevelState::Play || run->state() == LevelState::Replay))
        Show(pause_, true);
}

bool RunScreens::OnPauseKey()
{
    // The back and menu buttons (Escape) are the screens' own: the HUD
    // opens the pause screen with them and the pause screen resumes.
    if (Gamepad::GetButtonDown(Gamepad::BACK) || Gamepad::GetButtonDown(Gamepad::MENU))
        return true;
    const RunStateMachine* run = RunStateMachine::instance;
    if (!run || run->state() != LevelState::Play || !pause_ || !hud_)
        return true;
    if (pause_->gameObject()->activeSelf())
        pause_->Resume();
    else
        hud_->Pause();
    return true;
}

void RunScreens::BindTricks()
{
    const RunStateMachine* run = RunStateMachine::instance;
    TrickController* tricks = run ? run->rider().tricks : nullptr;
    if (!tricks || !tricks_ || boundTricks_.Get() == tricks)
        return;
    boundTricks_ = tricks;
    UITricks* line = tricks_;
    rewardToken_ = tricks->onReward.Subscribe(
        [line, tricks](const std::vector<TrickController::TrickState>& chain, int32_t coins, int32_t multiplier) {
            std::vector<std::string> titles;
            titles.reserve(chain.size());
            for (const auto& state : chain)
                if (state.trick)
                    titles.push_back(state.trick->title);
            line->OnTrickReward(titles, coins, multiplier, tricks->maxTrickCombo);
        });
    finalizeToken_ = tricks->onFinalize.Subscribe([line](int32_t coins) { line->OnChainFinalized(coins); });
}

bool RunScreens::CrashSkipped() const
{
    return crash_ && crash_->skipped;
}

bool RunScreens::ReviveEligible() const
{
    return revive_ && ReviveScreen::IsReviveEligible();
}

void RunScreens::RefreshKeys()
{
    if (!hud_)
        return;
    for (UIKeys* keys : hud_->gameObject()->GetComponentsInChildren<UIKeys>(true))
        keys->Refresh(keys->GetValue());
}

engine::Task RunScreens::ReviveOffer(RunStateMachine& run)
{
    skipRevive_ = false;
    const double from = engine::Time::UnscaledTimeAsDouble();
    engine::WaitUntil delay([this, &run, from] {
        return run.revived() || skipRevive_ || engine::Time::UnscaledTimeAsDouble() - from >= REVIVE_OFFER_DELAY;
    });
    co_await delay;
    if (!revive_ || run.revived() || skipRevive_)
        co_return;
    revive_->timeRush = false;
    Show(revive_, true);
    revive_->SetCountdownTime(-1.0f);
    float wait = REVIVE_TIMER_LENGTH;
    while (!run.revived() && !skipRevive_ && run.state() == LevelState::Revive) {
        // A video over the game stops the countdown.
        if (!RunStateMachine::muted()) {
            wait -= engine::Time::UnscaledDeltaTime();
            if (wait < 0.0f)
                break;
            wait = revive_->UpdateWaitTime(wait);
            revive_->SetCountdownTime(wait);
        }
        co_await engine::NextFrame();
    }
    Show(revive_, false);
}

} // namespace korvan
