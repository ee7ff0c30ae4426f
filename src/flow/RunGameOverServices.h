#pragma once

#include "screens/GameOverServices.h"

namespace korvan {

// The game-over screen's neighbours for the run in the game scene: the
// replay controller, the mission round, the run's starting best, the theme
// and the player data, the game services' sign-in and leaderboards. The
// store has no provider on this platform: no product is offered.
class RunGameOverServices : public GameOverServices {
public:
    bool PlayingReplay() const override;
    bool ChallengingReplay() const override;
    std::optional<float> CurrentReplayDistance() const override;
    std::optional<float> GhostReplayDistance() const override;
    std::string GhostReplayName() const override;
    bool CurrentReplayWasDownloaded() const override;
    std::optional<std::vector<uint8_t>> CurrentReplayFile() override;
    void ChallengeThisReplayNext(bool ghost) override;
    void ViewThisReplayNext() override;

    void ShowMissionUpdates(std::function<void()> done) override;
    void EndRound() override;

    float startingBestDistance() const override;
    bool boardHasShield() const override;
    void SetRestartedLevel(bool restarted) override;
    std::string themeName() const override;

    bool UserSignedIn() const override;
    bool UserSignInComplete() const override;
    void SignIn() override;
    std::function<void()> SubscribeSignedIn(std::function<void(bool)> listener) override;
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
