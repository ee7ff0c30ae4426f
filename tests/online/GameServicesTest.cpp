// The game services over the local platform: the sign-in outcomes as the
// screens hear them, scores reported and read back as pages, the
// leaderboard screen, and the table of logical names.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "OnlineTestSupport.h"
#include "core/Global.h"
#include "engine/io/Resources.h"
#include "online/GameServicesConfig.h"
#include "online/Achievements.h"
#include "online/GameServicesManager.h"
#include "online/Leaderboards.h"
#include "platform/GameServicesPlatform.h"

using namespace korvan;
using platform::GameServicesPlatform;

namespace {

// The day began at 1899936000, 64,000 seconds before this moment. The stored times in the tests
// count as today's, or as older, by that boundary.
constexpr int64_t NOW = 1'900'000'000; // Sunday 17 March 2030, 17:46 UTC

class GameServicesTest : public test::OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        // Saved before a test can call UseConfig, which points the content root at a folder of its
        // own; TearDown puts this path back.
        previousContent_ = engine::Resources::ContentRoot();
        Global::ResetCachesForTesting();
        GameServicesPlatform::Reset();
        GameServicesPlatform::SetClock([] { return NOW; });
        GameServicesManager::ResetForTesting();
        GameServicesConfig::ResetForTesting();
        global_ = test::CreateGlobal();
        // Each outcome is appended to events_, so a test can check how many announcements came and
        // in what order, not just the latest state.
        token_ = GameServicesManager::SignedInEvent.Subscribe([this](bool s) { events_.push_back(s); });
    }
    void TearDown() override
    {
        // The subscriber captures this fixture, so it has to be gone before the fixture is
        // destroyed.
        GameServicesManager::SignedInEvent.Unsubscribe(token_);
        GameServicesManager::ResetForTesting();
        GameServicesConfig::ResetForTesting();
        GameServicesPlatform::Reset();
        engine::Resources::SetContentRoot(previousContent_);
        Global::ResetCachesForTesting();
        OnlineTest::TearDown();
    }

    // A content folder of its own whose resource root holds `config` (none
    // for an empty text).
    void UseConfig(const std::string& config)
    {
        // ResourceRoot.txt names the subfolder that serves as the resource root, here "R". That
        // subfolder is emptied on each call, so a second call with an empty text really leaves no
        // config.json behind from the first.
        const auto content = folder_ / "content";
        test::WriteFile(content / "ResourceRoot.txt", "R");
        std::filesystem::remove_all(content / "R");
        std::filesystem::create_directories(content / "R");
        if (!config.empty())
            test::WriteFile(content / "R" / "config.json", config);
        engine::Resources::SetContentRoot(content);
        // Both resets come after the switch of folder, so that the next lookup reads the new
        // content instead of a table loaded from the old one.
        Global::ResetCachesForTesting();
        GameServicesConfig::ResetForTesting();
    }

    // Starts the manager and lets its silent sign-in answer.
    void StartSignedIn(bool available = true)
    {
        // Availability has to be set before the manager exists, because creating it is what sets
        // the silent sign-in going. The outcome arrives during the stepped frames, not inside
        // Create.
        GameServicesPlatform::SetAvailable(available);
        // A fatal assertion in a helper leaves only the helper; the calling test carries on with
        // its next line.
        ASSERT_NE(GameServicesManager::Create(), nullptr);
        test::StepFrames(2);
    }

    // Turns the callback into a plain return value by running frames until the answer comes. It
    // takes the platform's id of the board, not the logical name that ReportScore and Show take.
    // An empty optional means the request was refused, which differs from a page without rows.
    std::optional<std::vector<LeaderboardScore>> Fetch(const std::string& id, bool friends, LeaderboardTimeScope scope,
                                                      int limit)
    {
        // Kept apart from rows because an empty optional is itself a valid answer; testing rows
        // alone could not tell a refusal from an answer still on its way.
        bool called = false;
        std::optional<std::vector<LeaderboardScore>> rows;
        Leaderboards::GetScores(id, friends, scope, 0, limit, [&](std::optional<std::vector<LeaderboardScore>> r) {
            called = true;
            rows = std::move(r);
        });
        EXPECT_TRUE(test::Pump([&] { return called; }, 20)) << "the page never arrived";
        return rows;
    }

    Global* global_ = nullptr;
    std::filesystem::path previousContent_;
    std::vector<bool> events_;
    engine::EventToken token_ = 0;
};

} // namespace

TEST_F(GameServicesTest, SilentSignInOutcomesReachTheSignedInEvent)
{
    // The first two flags are the setup, the last two the expected result. The order matters: the
    // third case ends with a sign-in still pending, and the steps after the loop start from that
    // state.
    struct Case {
        const char* name;
        bool available;
        bool dialogAllowed;
        bool signedIn;
        bool pending;
    } cases[] = {
        {"the platform answers", true, false, true, false},
        {"switched off, the dialog tried at once", false, true, false, false},
        {"switched off, no dialog allowed: a sign-in is owed", false, false, false, true},
    };
    int refreshes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameServicesManager::ResetForTesting();
        // Set before the manager starts, since a silent attempt that fails either goes on to the
        // dialog or leaves a sign-in owed, depending on this flag.
        GameServicesManager::SetSignInDialogAllowed(c.dialogAllowed);
        // Subscribed anew after the reset in each round. Were an older subscription still live,
        // one outcome would be recorded twice and the comparison with a one-element list would
        // fail.
        token_ = GameServicesManager::SignedInEvent.Subscribe([this](bool s) { events_.push_back(s); });
        refreshes = 0;
        GameServicesManager::refreshAchievements.Set([&refreshes] { ++refreshes; });
        GameServicesManager::cloudSaveActive.Set([] { return true; });
        events_.clear();
        StartSignedIn(c.available);
        // The braces build a list holding one flag, so this checks that the outcome was announced
        // exactly once, even where the dialog was tried after the silent attempt.
        EXPECT_EQ(events_, std::vector<bool>{c.signedIn});
        // Complete means that the attempt has ended, not that it succeeded: it is true in the two
        // failing cases as well.
        EXPECT_TRUE(GameServicesManager::UserSignInComplete);
        EXPECT_EQ(GameServicesManager::SignInPending, c.pending);
        EXPECT_EQ(GameServicesManager::UserSignedIn(), c.signedIn);
        EXPECT_EQ(refreshes, c.signedIn ? 1 : 0) << "achievements reload after a sign-in only";
        ASSERT_TRUE(GameServicesPlatform::configuration());
        // Saved games are expected in the configuration while cloudSaveActive answers true, as set
        // above.
        EXPECT_TRUE(GameServicesPlatform::configuration()->savedGames);
        EXPECT_TRUE(GameServicesPlatform::IsActivated());
        // Only one manager, however often it is asked for.
        EXPECT_EQ(GameServicesManager::Create(), GameServicesManager::instance);
        EXPECT_EQ(global_->gameObject()->GetComponents<GameServicesManager>().size(), 1u);
        test::StepFrames(1);
    }
    // The owed sign-in starts once the dialog is allowed, and succeeds now.
    ASSERT_TRUE(GameServicesManager::SignInPending);
    // The platform is switched on first, because allowing the dialog starts the owed attempt at
    // once.
    GameServicesPlatform::SetAvailable(true);
    events_.clear();
    GameServicesManager::SetSignInDialogAllowed(true);
    // The debt is cleared as soon as the attempt starts, while its outcome needs another frame.
    // Between the two, neither the pending nor the complete flag is set.
    EXPECT_FALSE(GameServicesManager::SignInPending);
    EXPECT_FALSE(GameServicesManager::UserSignInComplete) << "an attempt is under way";
    test::StepFrames(1);
    EXPECT_EQ(events_, std::vector<bool>{true});
    EXPECT_TRUE(GameServicesManager::UserSignInComplete);
    // Signing out is announced, and again when nobody was signed in.
    GameServicesManager::SignOut();
    GameServicesManager::SignOut();
    EXPECT_EQ(events_, (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(GameServicesManager::UserSignedIn());
}

// Each stored score is a pair of value and time in seconds. Against NOW, 1899990000 is 10,000
// seconds ago and still the same day, 1899000000 is over eleven days ago, and 1800000000 is older
// still. A period's score counts only if its own time falls within that period.
TEST_F(GameServicesTest, ReportedScoresComeBackAsAPageInOrder)
{
    // Two rivals on the board already: one with a profile, one without;
    // a third whose best is from last week.
    test::WriteFile(engine::AppFolders::Data() / GameServicesPlatform::FILE_NAME, R"({
        "players": {"rival-a": "Ada"},
        "leaderboards": {"korvan.leaderboard.distance": {
            "rival-a": {"allTime": [2000000, 1899990000], "weekly": [2000000, 1899990000], "daily": [900000, 1899990000]},
            "rival-b": {"allTime": [1200000, 1899000000], "weekly": [1200000, 1899990000]},
            "rival-c": {"allTime": [3000000, 1800000000], "weekly": [3000000, 1800000000]}}}})");
    // The board file is written before this call so that the platform has the rivals when it
    // starts.
    StartSignedIn();
    std::vector<bool> answers;
    // The third argument makes the board the default one. The second report passes false, which
    // leaves the default set here in place.
    Leaderboards::ReportScore("distance", 1500400, true, [&](bool ok) { answers.push_back(ok); });
    Leaderboards::ReportScore("distance", 100, false, [&](bool ok) { answers.push_back(ok); });
    test::StepFrames(1);
    // A score below the player's best is still answered with success; it just does not replace the
    // 1500400.
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));
    EXPECT_EQ(GameServicesPlatform::defaultLeaderboard(), "korvan.leaderboard.distance");

    // Four players have an all-time score. In falling order they are 3000000, 2000000, 1500400 and
    // 1200000, so a limit of 3 leaves out rival-b.
    const auto all = Fetch("korvan.leaderboard.distance", false, LeaderboardTimeScope::AllTime, 3);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 3u) << "the limit cuts the page";
    struct Row {
        int64_t rank, value;
        const char* id;
        const char* name;
    } expected[] = {{1, 3000000, "rival-c", "rival-c"}, {2, 2000000, "rival-a", "Ada"},
                    {3, 1500400, GameServicesPlatform::LOCAL_PLAYER_ID, GameServicesPlatform::DEFAULT_PLAYER_NAME}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*all)[i].rank, expected[i].rank);
        EXPECT_EQ((*all)[i].value, expected[i].value) << "the lower second report kept the best";
        // The formatted value is the bare digits, "1500400", with no grouping marks.
        EXPECT_EQ((*all)[i].formattedValue, std::to_string(expected[i].value));
        EXPECT_EQ((*all)[i].player.id, expected[i].id);
        EXPECT_EQ((*all)[i].player.displayName, expected[i].name) << "no profile: the id stands in";
    }
    // The week leaves out last week's best; today only today's scores.
    const auto week = Fetch("korvan.leaderboard.distance", false, LeaderboardTimeScope::Week, 10);
    ASSERT_TRUE(week);
    // With rival-c gone, the order is rival-a at 2000000, the local player at 1500400 and rival-b
    // at 1200000. The limit of 10 plays no part here.
    ASSERT_EQ(week->size(), 3u);
    EXPECT_EQ((*week)[0].player.id, "rival-a");
    EXPECT_EQ((*week)[2].player.displayName, "rival-b");
    const auto today = Fetch("korvan.leaderboard.distance", false, LeaderboardTimeScope::Today, 10);
    ASSERT_TRUE(today);
    // Rival-b has no daily entry and is left out. Rival-a appears with the daily 900000 rather
    // than the higher weekly best, which puts the local player first.
    ASSERT_EQ(today->size(), 2u);
    EXPECT_EQ((*today)[0].value, 1500400);
    EXPECT_EQ((*today)[1].value, 900000);
    // Friends: the local player alone.
    const auto friends = Fetch("korvan.leaderboard.distance", true, LeaderboardTimeScope::AllTime, 10);
    ASSERT_TRUE(friends);
    ASSERT_EQ(friends->size(), 1u);
    // Ranks are counted within the requested group: the same score that is third among all players
    // is first among friends.
    EXPECT_EQ((*friends)[0].rank, 1);

    // An id the platform does not know, and a signed-out player: none.
    EXPECT_FALSE(Fetch("korvan.leaderboard.nothing", false, LeaderboardTimeScope::AllTime, 10));
    GameServicesManager::SignOut();
    EXPECT_FALSE(Fetch("korvan.leaderboard.distance", false, LeaderboardTimeScope::AllTime, 10));
}

TEST_F(GameServicesTest, TheLeaderboardScreenOpensForASignedInPlayerOnly)
{
    GameServicesPlatform::SetAvailable(false);
    ASSERT_NE(GameServicesManager::Create(), nullptr);
    test::StepFrames(2);
    Leaderboards::Show("distance");
    test::StepFrames(1);
    EXPECT_TRUE(GameServicesPlatform::shownLeaderboards().empty()) << "signed out: nothing opens";

    GameServicesPlatform::SetAvailable(true);
    GameServicesManager::SignIn();
    test::StepFrames(1);
    ASSERT_TRUE(GameServicesManager::UserSignedIn());
    Leaderboards::Show("distance");
    // A name missing from the table must add nothing to the list, which is why only one entry is
    // expected below.
    Leaderboards::Show("no.such.board");
    test::StepFrames(1);
    // The logical name has been translated to the platform's id, and the suffix shows that the
    // screen opens on the all-time scope.
    EXPECT_EQ(GameServicesPlatform::shownLeaderboards(),
              std::vector<std::string>{"korvan.leaderboard.distance/allTime"});
    EXPECT_TRUE(GameServicesManager::UserSignedIn());

    // The platform no longer lets the player in: the screen says so and
    // the player is signed out.
    events_.clear();
    // Switching the platform off does not by itself sign the player out. The manager learns of it
    // from the answer to the next Show, and announces it once.
    GameServicesPlatform::SetAvailable(false);
    Leaderboards::Show("distance");
    test::StepFrames(1);
    EXPECT_EQ(events_, std::vector<bool>{false});
    EXPECT_FALSE(GameServicesManager::UserSignedIn());
}

TEST_F(GameServicesTest, TheTableKeepsDocumentOrderAndSkipsWhatIsNotAnObject)
{
    // The ordered variant of the parser is needed because ids are handed out by position in the
    // document. The ordinary one sorts its keys, which would give "alpha" the 0 that belongs to
    // "zeta".
    const auto config = GameServicesConfig::FromJson(nlohmann::ordered_json::parse(R"({
        "leaderboards": ["distance"],
        "achievements": {
            "zeta": {"platformId": "p.zeta", "otherPlatformId": "o.zeta"},
            "alpha": {"platformId": "p.alpha", "otherPlatformId": "o.alpha"},
            "mid": {"platformId": 7, "otherPlatformId": "o.mid"},
            "broken": "not an entry"}})"));
    EXPECT_TRUE(config.leaderboards.empty()) << "a list is not a section";
    ASSERT_EQ(config.achievements.size(), 4u);
    EXPECT_EQ(config.achievements.at("zeta").id, 0);
    EXPECT_EQ(config.achievements.at("alpha").id, 1);
    EXPECT_EQ(config.achievements.at("mid").id, 2);
    EXPECT_EQ(config.achievements.at("alpha").platformId, "p.alpha");
    EXPECT_EQ(config.achievements.at("alpha").otherPlatformId, "o.alpha");
    EXPECT_EQ(config.achievements.at("mid").platformId, "") << "a number is no id";
    // An entry that is not an object still takes its number and stays in the table, only without
    // platform ids. Leaving it out would shift the ids of entries after it.
    EXPECT_EQ(config.achievements.at("broken").id, 3);
    EXPECT_EQ(config.achievements.at("broken").platformId, "");

    // The shipped table names the distance board and the achievements the
    // end of a run reports.
    const GameServicesConfig& shipped = GameServicesConfig::instance();
    ASSERT_TRUE(shipped.FindLeaderboard("distance"));
    EXPECT_FALSE(shipped.FindLeaderboard("distance")->platformId.empty());
    for (const char* name :
         {"travel.500.metres", "travel.1000.metres", "complete.25.runs", "complete.50.runs", "complete.30.tricks"}) {
        ASSERT_TRUE(shipped.FindAchievement(name)) << name;
        EXPECT_FALSE(shipped.FindAchievement(name)->platformId.empty()) << name;
    }
    // An unknown name gives an empty result rather than a blank entry, so callers have to test it
    // before reading a field.
    EXPECT_FALSE(shipped.FindLeaderboard("no.such.board"));
}

TEST_F(GameServicesTest, NamesTheTableLacksAreDroppedAndTimesGoInMilliseconds)
{
    UseConfig(R"({"leaderboards": {"time": {"platformId": "p.time", "otherPlatformId": "o.time"}}})");
    StartSignedIn();
    int answers = 0;
    // This table has only "time", so the report is dropped before it reaches the platform. Its
    // callback is not called even with false, and a caller must not wait for it.
    Leaderboards::ReportScore("distance", 5, true, [&](bool) { ++answers; });
    // Times are given in seconds and stored as whole milliseconds: 0.25 times 1000 is the 250 read
    // back below.
    Leaderboards::ReportTime("time", 0.25f, false, [&](bool) { ++answers; });
    test::StepFrames(1);
    EXPECT_EQ(answers, 1) << "a name outside the table hears nothing";
    EXPECT_EQ(GameServicesPlatform::defaultLeaderboard(), "");
    const auto rows = Fetch("p.time", false, LeaderboardTimeScope::AllTime, 5);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].value, 250);

    // Without the resource nothing is known: reports and the screen do nothing.
    UseConfig("");
    EXPECT_TRUE(GameServicesConfig::instance().leaderboards.empty());
    EXPECT_TRUE(GameServicesConfig::instance().achievements.empty());
    // The player is still signed in, so only the missing table stops these two calls. The answer
    // count therefore stays at 1.
    Leaderboards::ReportTime("time", 1.0f, true, [&](bool) { ++answers; });
    Leaderboards::Show("time");
    test::StepFrames(1);
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(GameServicesPlatform::shownLeaderboards().empty());
}

TEST_F(GameServicesTest, AchievementsReportWhatRoseAndReloadFromThePlatformAfterSignIn)
{
    UseConfig(R"({"achievements": {
        "travel.500.metres": {"platformId": "a.travel500"},
        "complete.25.runs": {"platformId": "a.runs25"},
        "secret": {"platformId": ""}}})");
    // Installed before the sign-in, because the manager calls this hook when a sign-in succeeds;
    // set later, the first reload would be missed.
    GameServicesManager::refreshAchievements.Set([] { Achievements::Refresh(); });
    StartSignedIn();
    // The reload starts only once the sign-in has answered, so it gets frames of its own to
    // finish.
    test::StepFrames(2);
    // Taken as a baseline, so that the later check can prove a further reload whatever the count
    // is by now.
    const int reloads = Achievements::refreshes();
    EXPECT_GE(reloads, 1) << "the sign-in reloads the achievements";

    // Progress is kept as a fraction: 10 of 25 gives 0.4. The calls below use the other two forms,
    // a plain done flag and a fraction given directly.
    Achievements::SetProgress("complete.25.runs", 10, 25);
    EXPECT_FLOAT_EQ(Achievements::GetProgress("complete.25.runs"), 0.4f);
    Achievements::SetProgress("secret", true);  // no platform id: never reported
    Achievements::SetProgress("unknown", 1.0f); // not in the table: ignored
    // Zero is also what a known achievement without progress returns, so the value does not reveal
    // whether a name exists.
    EXPECT_EQ(Achievements::GetProgress("unknown"), 0.0f);
    Achievements::SetProgress("travel.500.metres", 0.5f);
    Achievements::SetProgress("travel.500.metres", 0.5f); // the same again: nothing to report
    // Called, with a frame to let the reports through, before the next sign-in, whose reload
    // replaces the local progress with what the platform holds.
    Achievements::ReportAll();
    test::StepFrames(1);

    // What the platform keeps comes back on the next reload, and is not
    // reported again.
    GameServicesManager::SignIn();
    test::StepFrames(3);
    // This gives the next checks their weight: without a second reload, 0.4 could simply be the
    // value set locally above.
    EXPECT_GT(Achievements::refreshes(), reloads);
    EXPECT_FLOAT_EQ(Achievements::GetProgress("complete.25.runs"), 0.4f);
    // The 0.5 set earlier is not expected to remain after the reload; a local value does not
    // survive one by itself.
    EXPECT_FLOAT_EQ(Achievements::GetProgress("travel.500.metres"), 0.0f);
    // It was marked as done locally, but without a platform id the platform never heard of it, so
    // the reload brings it back to zero.
    EXPECT_FLOAT_EQ(Achievements::GetProgress("secret"), 0.0f);
}
