#pragma once

#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

#include "engine/input/ScriptedInput.h"
#include "flow/ScriptedTour.h"

namespace engine {
class GameObject;
}

namespace korvan {

class RunScreens;

// A player made of a script, for headless sessions and tests: on the front
// end it presses space after a moment; on a run it keeps the rider pointed
// down the course and, timed from when the player gets control, weaves now
// and then and jumps every few seconds (on the first run it answers the
// lesson's prompts first); when a grind rail or a powerup lies a little way
// ahead it lines up with it instead, jumping onto the rail; after a crash it declines the
// revive offer and on the game-over screen it clicks Home, as a person
// would with the mouse. It feeds the scripted input
// backend before each frame, so a session with the same seed and the same
// script plays the same.
class ScriptedPlayer {
public:
    explicit ScriptedPlayer(engine::ScriptedInput& input) : input_(input) {}

    // Feeds this frame's keys (call before the engine steps).
    void Feed();

    // The screens' buttons it presses (paths below each screen's object).
    static constexpr const char* REVIVE_DECLINE = "Dialog/Skip";
    static constexpr const char* GAME_OVER_HOME = "Main/Tabs/Home";
    // Frames a screen is up before the player presses its button.
    static constexpr uint64_t READ_FRAMES = 45;
    // With shareAtGameOver the player first shares the run's replay as a
    // link from the game-over screen (its share button, then the menu's
    // link option), waits for the upload to end and closes a message it
    // left, then goes home.
    static constexpr const char* GAME_OVER_SHARE = "Main/Tabs/ShareReplay";
    static constexpr const char* SHARE_MENU_LINK = "Main/ShareMenu/Dialog/Options/ShareReplay";
    static constexpr const char* DIALOG_FIRST_OPTION = "YesNoDialog/Dialog/Options/0";
    static constexpr const char* DIALOG_SECOND_OPTION = "YesNoDialog/Dialog/Options/1";
    // On the shared-replay screen it watches the replay.
    static constexpr const char* SOCIAL_WATCH = "Loaded/Info/Options/ViewReplay";
    bool shareAtGameOver = false;
    // With raceGhostAtGameOver the player races the run's ghost from the
    // first game-over screen (its race button), then goes home after the race.
    static constexpr const char* GAME_OVER_RACE = "Main/Tabs/RaceGhost";
    bool raceGhostAtGameOver = false;
    // With shopAfterRun, back home after a run the player visits the Me
    // screen's boosts (upgrading the first boost when its coins suffice),
    // then the shop's list, goes back to the front screen, opens the
    // present there when one is due and the prize wheels' daily chest when
    // it is ready; the visit is over (shopVisitDone) then, or after
    // SHOP_VISIT_FRAMES at most.
    bool shopAfterRun = false;
    bool shopVisitDone() const { return shopStep_ >= SHOP_STEPS; }
    // A popup on the front screen (an offer after a run, a message) is read
    // and closed with its last button ("Not now", or the only one).
    static constexpr const char* FRONT_POPUP = "Home/Front/NotificationDialog";
    static constexpr uint64_t SHOP_VISIT_FRAMES = 1200;
    // With tourAfterRun, after the shop it tours the front end's other
    // pages (ScriptedTour).
    bool tourAfterRun = false;
    // Whether the visits after the run (the shop's, the tour) are over.
    bool visitsDone() const { return shopVisitDone() && (!tourAfterRun || tour_.done()); }

    // How far ahead (along the course) it looks for a rail or a powerup,
    // and how often (in frames) it looks.
    static constexpr float AIM_RANGE = 40.0f;
    static constexpr uint64_t AIM_FRAMES = 6;
    // The jump onto a rail: this far before the rail's start.
    static constexpr float RAIL_JUMP_LEAD = 3.0f;
    // How many frames ahead the steering judges the heading.
    static constexpr float STEER_LEAD_FRAMES = 18.0f;

private:
    // What the ride lines up with: a rail's start or a powerup pickup.
    struct Aim {
        bool valid = false;
        bool rail = false;
        float x = 0.0f, z = 0.0f;
    };
    void Set(engine::KeyCode key, bool down);
    // The nearest rail start or powerup ahead of `from` (world x, z).
    static Aim FindAim(const glm::vec3& from);
    // Clicks the middle of the button at `path` below `screen` (the press
    // this frame, the release the next); false when it is not there.
    bool Click(engine::GameObject* screen, const char* path);
    // Drives the run's screens; true while one of them has the input.
    bool OnScreens();
    // The game over's race-again question while it is asked (its dialog's parent).
    static engine::GameObject* GhostWonDialog(const RunScreens* screens);

    engine::ScriptedInput& input_;
    uint64_t frame_ = 0;
    uint64_t sceneFrames_ = 0;
    uint64_t splashFrames_ = 0;
    // Frames of the run with the player's input allowed.
    uint64_t rideFrames_ = 0;
    std::string scene_;
    bool left_ = false, right_ = false, space_ = false;
    bool mouseDown_ = false;
    engine::GameObject* screen_ = nullptr;
    uint64_t screenFrames_ = 0;
    Aim aim_;
    float lastCross_ = 0.0f;
    // Frames left of the jump onto a rail.
    int railJump_ = 0;
    // The share at the game over: 0 not begun, 1 menu asked, 2 link asked,
    // 3 over (from frame shareOver_ of the screen).
    int share_ = 0;
    uint64_t shareOver_ = 0;
    bool sawSocial_ = false;
    uint64_t frontAgain_ = 0;
    // The front end's screens (the shared-replay screen); true while one
    // of them has the input.
    bool OnFrontEnd();
    // The visit's next press, once the front end has settled; true while
    // the visit goes on.
    bool ShopVisit(engine::GameObject* screens);
    // Closes the front screen's popup; true while one is up.
    bool CloseFrontPopup(engine::GameObject* screens);
    uint64_t popupFrames_ = 0;
    static constexpr int SHOP_STEPS = 14;
    bool ranBefore_ = false;
    bool raced_ = false;
    int shopStep_ = 0;
    uint64_t shopFrames_ = 0;
    uint64_t shopPressed_ = 0;
    ScriptedTour tour_{input_};
};

} // namespace korvan
