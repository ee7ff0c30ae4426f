#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "flow/LevelState.h"
#include "engine/scene/Component.h"
#include "screens/HUDScreen.h"

namespace engine {
class GameObject;
}

namespace korvan {

class KorvanReplay;
class ReplayScreen;
class RunStateMachine;
class ScreenshotScreen;
class SkateController;

// The run's side of the replay mode controller: what the run state machine
// tells it, in a run's order, and what a replay asks of the run while it
// plays (its crash slow motion, the music, the end of a watched run, the
// board skin). It sits on the run state machine's object and lives with the
// game scene; the controller itself lives on the global object.
//
// The screens reach the replays through the static entries: WatchLastRun
// and RaceLastRun load the game scene again for the last run's playback or
// a race against its ghost.
class RunReplay : public engine::Component {
public:
    // The scene the next run is played in.
    static constexpr const char* LEVEL_SCENE = "Level";
    // A watched replay whose run ended without an end time (left through the
    // pause screen) ends this long after its last recorded frame.
    static constexpr float PLAYBACK_END_GRACE = 0.5f;

    // Start-up: the replay mode controller on the global object (after the
    // course builder's default seed hook, which its own replaces).
    static void WireAtStartup(engine::GameObject& global);

    // The last run's replay (recorded, or the one last watched or raced
    // against), or null before the first run.
    static std::shared_ptr<KorvanReplay> LastRun();
    // The next run plays back the last run / races its ghost, and the game
    // scene is loaded for it. False (nothing changes) without a last run.
    static bool WatchLastRun();
    static bool RaceLastRun();

    // The run's first state after loading: Replay, ChallengeReplay or Intro,
    // by the controller's next-run flags.
    static LevelState FirstState();
    // Before the scene's course is built: the theme of a watched or raced
    // replay, and the course-seed hook. A watched or raced replay rebuilds
    // its own course; otherwise a fixed seed (0 or more) builds that seed's
    // course, and below 0 the builder draws a fresh one.
    static void PrepareCourse(int32_t fixedSeed);
    // The run's grounded notice also reaches the controller.
    static void NotifyGrounded(SkateController& movement, bool grounded);

    // ---- the run's events, in order ----
    // After the rider and the cameras are placed: the hooks of this run,
    // then the controller chooses record, playback or challenge.
    void StartRun(RunStateMachine& run);
    // The run is set up / the player gains control (the local setting
    // "RecordReplay" also starts the screen recorder there).
    void OnGameStart();
    void OnGameplayStart();
    // A revived rider is back on its board.
    void OnAttached();
    // The crash is over and no revive follows.
    void OnRested();
    // The run is left (game over, or the scene goes): recorders, playback
    // and ghost stop. Twice changes nothing.
    void OnGameEnd();

    // A watched replay has reached its end (or was skipped).
    bool playbackEnded() const { return playbackEnded_; }
    void EndPlayback() { playbackEnded_ = true; }
    // The ghost rider of a race, while one exists.
    engine::GameObject* ghostObject() const;
    // The racing ghost's head and the player as the follow camera sees them
    // this frame; nothing while no ghost races.
    std::optional<HUDScreen::GhostView> GhostView() const;

    // The viewer shown while a replay is watched.
    void ShowReplayViewer(bool shown);
    ReplayScreen* replayViewer() const { return viewer_; }
    // Photo mode switched (the run state machine's switch): shows or hides
    // the photo screen and the viewer, and hands the camera over.
    void OnScreenshotMode(bool on, bool watching);
    ScreenshotScreen* photoScreen() const { return photo_; }
    // Photo mode has the back key: the run does not pause while it is on,
    // nor in the frame it was switched (the key that left it).
    bool PauseBlocked() const;

    void Update() override;
    void OnDestroy() override;

private:
    engine::GameObject* Canvas();
    engine::GameObject* Screen(const char* layout);

    RunStateMachine* run_ = nullptr;
    ReplayScreen* viewer_ = nullptr;
    ScreenshotScreen* photo_ = nullptr;
    engine::GameObject* canvas_ = nullptr;
    engine::GameObject* photoRig_ = nullptr;
    uint64_t photoSwitchFrame_ = UINT64_MAX;
    bool photoOn_ = false;
    bool playbackEnded_ = false;
    bool ended_ = false;
};

} // namespace korvan
