#pragma once

#include "screens/ScreenServices.h"

namespace korvan {

class RunScreens;

// The screens' view of the run in the game scene: the run state machine
// (pause, revive, photo mode, mute), the restart, the replay controller,
// the scene's fader and sounds, and the run's readouts.
class RunScreenServices : public ScreenServices {
public:
    explicit RunScreenServices(RunScreens& screens) : screens_(screens) {}

    void Pause(bool paused) override;
    void Restart(bool toHome, bool noAd, bool resetSeed) override;
    void Revive() override;
    void SkipRevive() override;
    void MuteGame() override;
    void UnmuteGame() override;
    void RefreshKeys() override;
    void ScreenshotMode() override;
    void NotifyOnGameEnd() override;
    void DiscardReplay() override;
    void FadeOut(float seconds, std::function<void()> done) override;
    void PlaySound(const std::string& name) override;

    int reviveCount() const override;
    bool isOnStartSection() const override;
    float travelledDistance() const override;
    float forwardSpeed() const override;

private:
    RunScreens& screens_;
};

} // namespace korvan
