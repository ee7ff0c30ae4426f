#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "flow/LevelState.h"
#include "flow/RunRider.h"
#include "engine/base/Event.h"
#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "engine/scene/Task.h"

namespace engine {
class GameObject;
class Transform;
} // namespace engine

namespace korvan {

class ActionCamera;
class GameCamera;
class RunReplay;
class InputManager;
class TimeScaleController;
class WorldBuilder;
class WorldSection;

// The run of the game scene: builds the course and the rider, plays the
// opening shots, hands control to the player, shows the crash in slow
// motion, offers a revive, keeps the run's counters, saves them at the end
// and goes back home. One task per state; every wait ends (game-time waits
// for what the player sees, real-time waits where the game is slowed or
// paused).
class RunStateMachine : public engine::Component {
public:
    static RunStateMachine* instance;

    // The next runs' course seed (below 0: a fresh one per run).
    static int32_t courseSeed;
    // Plays every following run on the course of `seed` and starts the
    // game's other random draws (the thrown rider's spins, ...) from it, so
    // that the same seed and input ride the same session.
    static void SeedSession(int32_t seed);
    // The game-over screen left for another run (true) or for home
    // (false): a restarted run skips its intro.
    static inline bool restartedLevel = false;
    // The scene run after the game over.
    static constexpr const char* HOME_SCENE = "Home";
    // The crash is shown until the thrown body rests with no crash effect
    // running; a body that never settles (carried off by traffic, caught
    // rocking) ends it after this many real seconds. Then the game-over card.
    static constexpr float CRASH_REST_LIMIT = 10.0f;
    static constexpr float GAME_OVER_TIME = 1.5f;
    // The fade from black as a play session begins (real seconds); the
    // section pool starts building as long after the hand-over.
    static constexpr float LOAD_FADE_TIME = 0.2f;
    // The run's start on the start section and the head start's push.
    static constexpr float START_Z = 2.0f;
    // Where the rider starts after a skipped intro (the push-off is not shown).
    static constexpr float START_SKIP_Z = 6.0f;
    // A revive looks this far down the course for open road, which must be
    // clear this far ahead.
    static constexpr float RESPAWN_SEARCH = 60.0f;
    static constexpr float RESPAWN_CLEARANCE = 8.0f;
    // The height the action camera frames around the rider (metres): the
    // tumbling body and the ground round it, from three to six metres away.
    static constexpr float ACTION_FRAMING_HEIGHT = 4.0f;
    // The hand-held sway of the replay camera: metres up and down, side to
    // side, and how fast it wanders.
    static constexpr float REPLAY_SWAY_HEIGHT = 0.06f;
    static constexpr float REPLAY_SWAY_WIDTH = 0.05f;
    static constexpr float REPLAY_SWAY_RATE = 0.7f;

    // Game seconds between allowing jumps and allowing turns after the intro.
    float turnInputDelay = 1.5f;
    // Play input is allowed (from the second opening shot on).
    bool allowInput = false;
    // This run's intro was skipped (or not played after a restart).
    bool introSkipped = false;
    // The intro cut-scene object (built by the Intro state when absent).
    engine::GameObject* introRoot = nullptr;

    // Every change of state (tests and the replay follow it).
    static engine::Event<LevelState> onStateChanged;
    // A run began (the replay records from here) and ended.
    static engine::Event<> onRunStarted;
    static engine::Event<float /*distance*/> onRunEnded;
    static engine::Event<bool> onPaused;

    LevelState state() const { return state_; }
    const std::vector<LevelState>& history() const { return history_; }
    const RunRider& rider() const { return rider_; }
    GameCamera* gameCamera() const { return camera_; }
    ActionCamera* actionCamera() const { return actionCamera_; }
    WorldBuilder* builder() const { return builder_; }
    // The rider's input manager (its block switches hold the player's input).
    InputManager* input() const { return input_; }
    // The run's side of the replays (recorded, watched and raced runs).
    RunReplay* replay() const { return replay_; }
    float runDistance() const { return runDistance_; }
    bool paused() const { return paused_; }
    // The screen is held black while the section pool fills.
    bool heldBlack() const { return heldBlack_; }
    bool revived() const { return revived_; }
    // The respawn point of the last crash.
    glm::vec3 respawnPoint() const { return respawn_; }

    // Enters a state from a scene control: Settings and Credits show their
    // screen over the run and go back to the state before when they end.
    void ChangeState(LevelState state);

    // Set when the run is set up (the distance is measured from then).
    bool gameStarted = false;
    bool gameStartedAndIntroOver = false;
    // The run is set up; play input is allowed.
    static inline engine::Event<> onGameStarted;
    static inline engine::Event<> onGameplayStarted;

    // Pauses or resumes game time.
    void Pause(bool paused);
    // The pause key: the screens take it when they are up (true), else it
    // toggles the pause.
    void PauseToggle()
    {
        if (!pauseKey.InvokeOr(false))
            Pause(!paused_);
    }
    static engine::Hook<bool()> pauseKey;
    // Photo mode: the run stands still and the controls hide (toggles).
    void ScreenshotMode();
    bool screenshotMode() const { return screenshotMode_; }
    // Freezes and silences the game while something covers it (an ad, a
    // platform overlay): game time paused, 10 frames a second, no sound.
    // Unmuting restores what was before; both do nothing twice.
    static void MuteGame();
    static void UnmuteGame();
    static bool muted() { return muted_; }

    // The revive rule: once per run, while the crash or the offer is shown.
    bool CanRevive() const;
    // Revive offers made in this run (at most one).
    int reviveCount() const { return reviveCount_; }
    // The player's best distance when the run began.
    float startingBestDistance() const { return startingBestDistance_; }
    // Brings the rider back on the course at the respawn point and plays on.
    bool Revive();
    // Asked during the crash: revive instead of ending the run.
    bool reviveRequested = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override;
    // Going to the background brings the ad timer up to date and pauses a
    // run the player is riding (AutoPause); coming back restarts the ad
    // timer's reference. Either way GameManager::onApplicationPause follows.
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    // The player's input is blocked neither for jumping nor for turning.
    bool playerHasControl() const;
    // This run plays back a recorded run or races its ghost.
    bool replayRun() const { return firstState_ != LevelState::Intro; }
    // This run teaches the inputs first: the player data has not seen the
    // lesson and no replay runs. Play then starts with the input blocked and
    // the HUD as the intro left it; the lesson's trigger takes over.
    bool tutorialRun() const;

private:
    void Enter(LevelState state);
    void InstallHooks();
    void ClearHooks();
    // Starts the task of the current state (one task a state; each ends by
    // entering the next state and starting its task).
    void NextState();
    // The state holds: it is `s`, or a menu (settings, credits) shown over it.
    bool Still(LevelState s) const
    {
        return state_ == s || state_ == LevelState::Settings || state_ == LevelState::Credits;
    }
    engine::Task LoadState();
    // Play and Replay wait here for the course's section pool, under a
    // black screen when it is not ready yet.
    engine::Task WaitForSectionPools();
    engine::Task IntroState();
    engine::Task ChallengeReplayState();
    engine::Task PlayState();
    engine::Task CrashState();
    engine::Task ReviveState();
    engine::Task GameOverState();
    // The run's scene: input, the course stage, the rider, the cameras.
    void BuildScene();
    // The run's set-up built no section: reported, the run ends unplayed
    // and the game goes home (true).
    bool CourseNeverBegins();
    void SetupGameStart();
    void StartGameplay();
    // Opens the pause screen and pauses game time when the application goes
    // to the background while the player rides.
    void AutoPause();
    // The run is over; without the game-over screen (which folds the run
    // into the player data itself) the counters are saved here.
    void EndRun(bool save);
    engine::Task ReplayState();
    glm::vec3 RespawnAfterCrash() const;
    WorldSection* FirstSection() const;
    glm::vec3 RespawnForward() const;

    static inline bool muted_ = false;
    static inline bool pausedBeforeMute_ = false;
    static inline int unmutedFrameRate_ = 60;

    LevelState state_ = LevelState::None;
    LevelState firstState_ = LevelState::Intro;
    std::vector<LevelState> history_;
    RunRider rider_;
    GameCamera* camera_ = nullptr;
    engine::EventToken shotBToken_ = 0;
    ActionCamera* actionCamera_ = nullptr;
    WorldBuilder* builder_ = nullptr;
    RunReplay* replay_ = nullptr;
    WorldSection* startSection_ = nullptr;
    engine::Transform* viewpoint_ = nullptr;
    InputManager* input_ = nullptr;
    TimeScaleController* timeScale_ = nullptr;
    glm::vec3 start_{0.0f};
    engine::Transform* startSkip_ = nullptr;
    LevelState beforeMenu_ = LevelState::None;
    glm::vec3 respawn_{0.0f};
    glm::quat respawnRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    float runDistance_ = 0.0f;
    float startingBestDistance_ = 0.0f;
    int reviveCount_ = 0;
    float turnDelay_ = 0.0f;
    bool running_ = false;
    bool heldBlack_ = false;
    bool crashed_ = false;
    bool paused_ = false;
    bool revived_ = false;
    bool playing_ = false;
    bool screenshotMode_ = false;
};

} // namespace korvan
