#pragma once

#include <functional>
#include <string>

namespace korvan {

// What the screens ask of the run: the run state machine, the replay
// controller and the mission round. The run installs its implementation in
// `current` while a game scene exists; the screens do nothing through it
// while it is unset.
class ScreenServices {
public:
    virtual ~ScreenServices() = default;

    static ScreenServices* current;

    // Game time stopped (true) or running again (false).
    virtual void Pause(bool paused) = 0;
    // Leaves the run: restart it, or go home.
    virtual void Restart(bool toHome, bool noAd, bool resetSeed) = 0;
    // Puts the crashed rider back at the last respawn marker.
    virtual void Revive() = 0;
    // Declines the revive: the run ends.
    virtual void SkipRevive() = 0;
    virtual void MuteGame() = 0;
    virtual void UnmuteGame() = 0;
    // Refreshes every key counter after a spend.
    virtual void RefreshKeys() = 0;
    // Enters photo mode.
    virtual void ScreenshotMode() = 0;
    // Replay controller: the run ended (recorders, playback and ghost stop).
    virtual void NotifyOnGameEnd() = 0;
    // Drops the run's replay and screen recording.
    virtual void DiscardReplay() = 0;
    // Fades the screen and the sound out, then runs the callback.
    virtual void FadeOut(float seconds, std::function<void()> done) = 0;
    virtual void PlaySound(const std::string& name) = 0;

    // Readouts of the run.
    virtual int reviveCount() const = 0;
    virtual bool isOnStartSection() const = 0;
    virtual float travelledDistance() const = 0;
    // The run rider's forward speed in metres per second.
    virtual float forwardSpeed() const = 0;
};

} // namespace korvan
