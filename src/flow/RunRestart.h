#pragma once

#include <functional>

#include "engine/scene/Task.h"

namespace korvan {

// Leaving a run: the run is torn down, an interstitial is shown when the
// pacing says one is due, and the game scene is loaded again (through the
// bridge) or the home scene. The wait for an open interstitial runs on the
// global object, muted, and gives up after a safety time-out.
class RunRestart {
public:
    static constexpr const char* BRIDGE_SCENE = "Bridge";
    static constexpr const char* HOME_SCENE = "Home";
    // The longest wait for an interstitial to close (real seconds); then it
    // is taken down and the game goes on.
    static constexpr float INTERSTITIAL_WAIT_LIMIT = 30.0f;
    // Devices with this much memory (megabytes) or less also free the
    // pooled sections' theme and the other themes' baked meshes.
    static constexpr int LOW_MEMORY_THRESHOLD = 512;

    // Restart(toHome, noAd, resetSeed): tears the run down and leaves for
    // Home or another run; noAd skips the pacing decision.
    static void Restart(bool toHome, bool noAd, bool resetSeed);
    // The next run, through the bridge scene.
    static void ToGame();
    static void ToHome();

    // The pacing decision and, when due and ads are not removed, the show:
    // true when an interstitial was started.
    static bool DecideInterstitial();
    // Muted while the interstitial is open (at most the time-out), then
    // unmuted and `begin`.
    static engine::Task MuteUntilAdClosed(std::function<void()> begin);
    // A restart is waiting on an interstitial.
    static bool waitingOnAd() { return waiting_; }

private:
    static void Unload();
    static inline bool waiting_ = false;
};

} // namespace korvan
