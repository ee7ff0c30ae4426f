#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvan {

// What the game-over screen asks of its neighbours beyond the run: the
// replay controller's state and next-run choices, the mission overlay and
// round, game services (sign-in and the leaderboard), analytics and the
// store. The run installs the implementation in `current`.
class GameOverServices {
public:
    virtual ~GameOverServices() = default;

    static GameOverServices* current;

    // Replay controller.
    virtual bool PlayingReplay() const = 0;
    virtual bool ChallengingReplay() const = 0;
    // Distances of the current (just recorded or watched) and ghost replays;
    // nullopt when there is none.
    virtual std::optional<float> CurrentReplayDistance() const = 0;
    virtual std::optional<float> GhostReplayDistance() const = 0;
    virtual std::string GhostReplayName() const = 0;
    virtual bool CurrentReplayWasDownloaded() const = 0;
    // The current replay as a replay file, for sharing; none when there is
    // no replay or it cannot be written.
    virtual std::optional<std::vector<uint8_t>> CurrentReplayFile() { return std::nullopt; }
    // Queue a replay to race (ghost: the ghost replay, else the current).
    virtual void ChallengeThisReplayNext(bool ghost) = 0;
    virtual void ViewThisReplayNext() = 0;

    // Mission engine: the overlay that plays the round's notices (runs done
    // when it closes) and the end of the round.
    virtual void ShowMissionUpdates(std::function<void()> done) = 0;
    virtual void EndRound() = 0;

    // The best distance recorded when the run began.
    virtual float startingBestDistance() const = 0;
    // The rider's board carries the shield power-up of its own.
    virtual bool boardHasShield() const = 0;
    // The next run skips its intro.
    virtual void SetRestartedLevel(bool restarted) = 0;
    virtual std::string themeName() const = 0;

    // Game services.
    virtual bool UserSignedIn() const = 0;
    virtual bool UserSignInComplete() const = 0;
    virtual void SignIn() = 0;
    // The signed-in outcome of every sign-in attempt (false on sign-out).
    // The action returned ends the subscription; it stays valid when these
    // services are gone.
    virtual std::function<void()> SubscribeSignedIn(std::function<void(bool)> listener) = 0;
    virtual void ReportScore(const std::string& leaderboard, int64_t score) = 0;
    virtual void ShowLeaderboard(const std::string& leaderboard) = 0;

    // Analytics: an event with its parameters as "key=value" pairs.
    virtual void LogEvent(const std::string& name, const std::string& params) = 0;

    // Store: the product's price text arrives through `answer` (nullopt:
    // the answer lacks the product); payments report through the screen's
    // OnTransactionUpdate.
    virtual void GetStoreProduct(const std::string& product,
                                 std::function<void(std::optional<std::string> price)> answer) = 0;
    virtual void RequestProductPayment(const std::string& product) = 0;
    // The purchase's grant is stored in the player data.
    virtual bool ProductGranted(const std::string& product) const = 0;

    // Rewarded-video reward amount the ad layer expects for a placement.
    virtual int GetRewardAmount(const std::string& placement, int amount) const = 0;
};

} // namespace korvan
