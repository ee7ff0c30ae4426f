#pragma once

#include "screens/GameOverServices.h"

namespace korvan {

// The game-over screen's neighbours for the run in the game scene: the
// replay controller, the mission round, the run's starting best, the theme
// and the player data. Game services (sign-in, leaderboards) and the store
// have no provider on this platform: the player is never signed in, so no
// score is reported, and no product is offered.
class RunGameOverServices : public GameOverServices {
public:
    bool PlayingReplay() const override;
    bool ChallengingReplay() const override;
    std::optional<float> CurrentReplayDistance() const override;
    std::optional<float> GhostReplayDistance() const override;
    std::string GhostReplayName() const override;
    bool CurrentReplayWasDownloaded() const override;
    void ChallengeThisReplayNext(bool ghost) override;
    void ViewThisReplayNext() override;

    void ShowMissionUpdates(std::function<void()> done) override;
    void EndRound() override;

    float startingBestDistance() const override;
    bool boardHasShield() const override;
    void SetRestartedLevel(bool restarted) override;
    std::string themeName() const override;

    bool UserSignedIn() const override { return false; }
    bool UserSignInComplete() const override { return true; }
    void SignIn() override {}
    void ReportScore(const std::string& leaderboard, int64_t score) override;
    void ShowLeaderboard(const std::string& leaderboard) override;

    void LogEvent(const std::string& name, const std::string& params) override;

    void GetStoreProduct(const std::string& product,
                         std::function<void(std::optional<std::string> price)> answer) override;
    void RequestProductPayment(const std::string& product) override;
    bool ProductGranted(const std::string& product) const override;

    int GetRewardAmount(const std::string& placement, int amount) const override;
};

} // namespace korvan
