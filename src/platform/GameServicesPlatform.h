#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The game-services platform: player sign-in, leaderboards and
// achievements. Desktop stand-in: one local player whose sign-in succeeds
// while the platform is available (the setting KORVAN_GAME_SERVICES set to
// "off" switches it off); scores and achievement progress are kept in the
// app's data folder ("game-services.json"); the leaderboard and achievement
// screens have no interface and only record what was asked.
//
// Sign-in, report and screen results are posted to the main thread and
// arrive at the next frame; score and profile loads run on a worker thread
// and call back from there.
class GameServicesPlatform {
public:
    static constexpr const char* FILE_NAME = "game-services.json";
    static constexpr const char* AVAILABLE_SETTING = "KORVAN_GAME_SERVICES";
    static constexpr const char* PLAYER_NAME_SETTING = "KORVAN_PLAYER_NAME";
    static constexpr const char* LOCAL_PLAYER_ID = "local";
    static constexpr const char* DEFAULT_PLAYER_NAME = "Player";

    // Status codes of the leaderboard screen.
    static constexpr int STATUS_OK = 0;
    static constexpr int STATUS_NOT_AUTHORIZED = -3;

    enum class TimeSpan { Daily = 0, Weekly = 1, AllTime = 2 };
    enum class Collection { Public = 0, Social = 1 };

    struct ClientConfiguration {
        bool savedGames = false;
    };

    struct ScoreRecord {
        int64_t rank = 0;
        int64_t value = 0;
        std::string formattedValue;
        std::string userId;
    };
    struct ScoresResult {
        bool valid = false;
        std::vector<ScoreRecord> scores;
    };
    struct UserProfile {
        std::string id;
        std::string userName;
    };
    struct AchievementState {
        std::string id;
        double percentCompleted = 0.0;
    };

    // Takes the client configuration; Activate makes the platform the one
    // the game's social calls reach.
    static void Initialize(const ClientConfiguration& configuration);
    static void Activate();
    static bool IsActivated();
    static std::optional<ClientConfiguration> configuration();

    // Whether the platform can be reached; by default from the setting.
    static bool IsAvailable();
    static void SetAvailable(bool available);

    // Authenticates the local player (silently, or through the platform's
    // own sign-in screen); the result arrives on the main thread.
    static void Authenticate(bool silent, std::function<void(bool)> done);
    static bool IsAuthenticated();
    static void SignOut();
    static UserProfile LocalUser();

    // Keeps the score when it beats the player's own for a span; the result
    // (false without a signed-in player or platform) arrives on the main
    // thread.
    static void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done);
    static void SetDefaultLeaderboard(const std::string& leaderboardId);
    static std::string defaultLeaderboard();
    // Records the request; the status arrives on the main thread
    // (STATUS_NOT_AUTHORIZED without a signed-in player).
    static void ShowLeaderboardUI(const std::string& leaderboardId, TimeSpan span, std::function<void(int)> done);
    // The leaderboard screens asked for so far, as "id/span".
    static std::vector<std::string> shownLeaderboards();

    // The best scores of the span from the top, highest first (ranks from
    // 1); the social collection holds the local player only. Invalid for
    // an unknown leaderboard or without a signed-in player. Called back on
    // a worker thread.
    static void LoadScores(const std::string& leaderboardId, int rowCount, Collection collection, TimeSpan span,
                           std::function<void(ScoresResult)> done);
    // The profiles the platform knows among `userIds` (others are left out).
    // Called back on a worker thread.
    static void LoadUsers(const std::vector<std::string>& userIds, std::function<void(std::vector<UserProfile>)> done);

    // Achievement progress in percent (kept when higher than the stored).
    static void ReportProgress(const std::string& achievementId, double percent, std::function<void(bool)> done);
    // The local player's achievements; called back on the main thread.
    static void LoadAchievements(std::function<void(std::vector<AchievementState>)> done);
    static void ShowAchievementsUI();
    static int achievementScreensShown();

    // The clock of score times (seconds since the epoch, UTC).
    static void SetClock(std::function<int64_t()> clock);

    // Back to the start state (not initialised, signed out, availability
    // from the setting, the system clock); the stored file stays.
    static void Reset();
};

} // namespace platform
