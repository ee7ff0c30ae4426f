#pragma once

#include <memory>

#include "flow/LevelState.h"
#include "flow/RunGameOverServices.h"
#include "flow/RunScreenServices.h"
#include "engine/base/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Task.h"

namespace engine {
class Canvas;
class GameObject;
} // namespace engine

namespace korvan {

class CoinBlinger;
class CrashScreen;
class GameOverScreen;
class HUDScreen;
class HeadStartDialog;
class IntroScreen;
class MissionUpdatesScreen;
class PauseScreen;
class ReviveScreen;
class RunStateMachine;
class TrickController;
class UITricks;
class UIScreen;
class UIScreenManager;
class ZindleStandaloneInputModule;
class ZindleTouchInputModule;

// The game scene's screens, opened by the run: the HUD while in play, the
// pause overlay whenever the run pauses, the crash screen and the revive
// offer during a crash, the game-over screen (with its head-start offer)
// at the end. It installs the screens' services for the run while it
// exists, and the ad stand-in on the global object.
class RunScreens : public engine::Component {
public:
    static RunScreens* instance;

    // The revive countdown (real seconds) and the wait before the offer
    // shows (the crash camera keeps running meanwhile).
    // The game scene's name, under which its screens are marked.
    static constexpr const char* SCENE = "Level";

    static constexpr float REVIVE_TIMER_LENGTH = 5.0f;
    static constexpr float REVIVE_OFFER_DELAY = 3.0f;

    // The game scene's screen registry (on the canvas): every screen of the
    // run, and those marked for the scene "Level", by type.
    UIScreenManager* screens() const { return screens_; }
    engine::Canvas* canvas() const { return canvas_; }
    HUDScreen* hud() const { return hud_; }
    PauseScreen* pause() const { return pause_; }
    CrashScreen* crash() const { return crash_; }
    IntroScreen* intro() const { return intro_; }
    ReviveScreen* revive() const { return revive_; }
    GameOverScreen* gameOver() const { return gameOver_; }
    HeadStartDialog* headStart() const { return headStart_; }
    MissionUpdatesScreen* missionUpdates() const { return missionUpdates_; }
    UITricks* tricks() const { return tricks_; }
    // The run's coin fly-in, over the screens; its coins land on the coin
    // counter that shows: the HUD's in play, the game over's after it.
    CoinBlinger* coinFlyIn() const { return coinFlyIn_; }

    // The crash screen's skip was pressed during this crash.
    bool CrashSkipped() const;
    // The run qualifies for a revive offer now.
    bool ReviveEligible() const;
    // The revive state's offer: after the delay the screen shows with its
    // countdown (standing still while the game is muted); ends when the
    // rider was revived, the offer declined or the countdown ran out.
    engine::Task ReviveOffer(RunStateMachine& run);
    // Declines the revive offer.
    void SkipRevive() { skipRevive_ = true; }
    bool reviveSkipped() const { return skipRevive_; }
    // The key counters show the spendable keys again.
    void RefreshKeys();

    void Awake() override;
    void OnDestroy() override;

private:
    void Build();
    void OnState(LevelState state);
    void OnPaused(bool paused);
    bool OnPauseKey();
    void BindTricks();
    // The UI input module for the input present and the screens shown.
    void PickInputModule(LevelState state);
    static void Show(UIScreen* screen, bool shown);
    // Aims the fly-in at the coin counter of `screen` ("Coins/Icon" under
    // the HUD, "Main/Wallet/Icon" under the game over).
    void AimCoins(UIScreen* screen, const char* counter);

    RunScreenServices services_{*this};
    RunGameOverServices gameOverServices_;
    engine::Canvas* canvas_ = nullptr;
    engine::Ref<ZindleTouchInputModule> touchModule_;
    engine::Ref<ZindleStandaloneInputModule> standaloneModule_;
    UIScreenManager* screens_ = nullptr;
    HUDScreen* hud_ = nullptr;
    PauseScreen* pause_ = nullptr;
    CrashScreen* crash_ = nullptr;
    IntroScreen* intro_ = nullptr;
    ReviveScreen* revive_ = nullptr;
    GameOverScreen* gameOver_ = nullptr;
    HeadStartDialog* headStart_ = nullptr;
    MissionUpdatesScreen* missionUpdates_ = nullptr;
    UITricks* tricks_ = nullptr;
    CoinBlinger* coinFlyIn_ = nullptr;
    engine::Ref<TrickController> boundTricks_;
    engine::EventToken rewardToken_ = 0;
    engine::EventToken finalizeToken_ = 0;
    engine::EventToken stateToken_ = 0;
    engine::EventToken pausedToken_ = 0;
    engine::EventToken feedbackToken_ = 0;
    bool skipRevive_ = false;
};

} // namespace korvan
