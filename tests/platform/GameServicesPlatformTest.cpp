// The local game-services platform's file: a damaged file or damaged
// entries cost nothing but themselves, and scores keep the best per span.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/base/ThreadPool.h"
#include "engine/io/AppFolders.h"
#include "engine/io/AtomicFile.h"
#include "engine/scene/Engine.h"
#include "platform/GameServicesPlatform.h"

using platform::GameServicesPlatform;

namespace {

// Each test starts signed in, with an empty data folder and a clock it controls. Answers to
// reports are delivered in Engine::Step, so nothing arrives before a test asks for it.
class GameServicesPlatformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() / ("korvan-game-services-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        engine::AppFolders::SetBase(folder_);
        engine::Engine::Options options;
        options.clock = engine::Engine::Clock::Stepped;
        engine::Engine::Init(options);
        GameServicesPlatform::Reset();
        // The lambda reads now_ at each call, so a test moves time simply by changing the field.
        GameServicesPlatform::SetClock([this] { return now_; });
        GameServicesPlatform::Initialize({});
        GameServicesPlatform::Activate();
        GameServicesPlatform::SetAvailable(true);
        GameServicesPlatform::Authenticate(true, {});
    }
    void TearDown() override
    {
        // Background writes have to finish before the base is reset and the folder removed, or a
        // late one could land outside the test's folder.
        engine::ThreadPool::WaitIdle();
        GameServicesPlatform::Reset();
        engine::Engine::Shutdown();
        engine::AppFolders::ResetBase();
        std::filesystem::remove_all(folder_);
    }

    std::filesystem::path File() const { return engine::AppFolders::Data() / GameServicesPlatform::FILE_NAME; }
    // The temporary stream is flushed and closed at the end of the statement, so the platform
    // finds the complete text.
    void Write(const std::string& text) { std::ofstream(File(), std::ios::trunc) << text; }

    // Reports a score and runs one step to receive the answer. A callback that has not run by then
    // gives false, just like a refusal.
    bool Report(int64_t score)
    {
        bool answer = false;
        GameServicesPlatform::ReportScore(score, "board", [&answer](bool ok) { answer = ok; });
        engine::Engine::Step();
        return answer;
    }

    // Loads up to ten public scores. The pool is drained before out is returned, because the
    // callback writes to that local by reference. If no answer comes, the caller gets a default
    // result.
    GameServicesPlatform::ScoresResult Load(GameServicesPlatform::TimeSpan span)
    {
        GameServicesPlatform::ScoresResult out;
        GameServicesPlatform::LoadScores("board", 10, GameServicesPlatform::Collection::Public, span,
                                         [&out](GameServicesPlatform::ScoresResult r) { out = std::move(r); });
        engine::ThreadPool::WaitIdle();
        return out;
    }

    std::filesystem::path folder_;
    int64_t now_ = 1'900'000'000; // Sunday 17 March 2030, 17:46 UTC
};

} // namespace

TEST_F(GameServicesPlatformTest, ADamagedFileIsReplacedAndDamagedEntriesAreSkipped)
{
    Write("{ not json");
    EXPECT_TRUE(Report(700));
    std::ifstream in(File());
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off a parse error yields a discarded value, so the assertion below
    // reports it and the test does not end in a throw.
    const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    ASSERT_TRUE(doc.is_object()) << "the next write leaves a readable file";
    // An entry is an array with the score at index 0 and its time at index 1.
    EXPECT_EQ(doc["leaderboards"]["board"]["local"]["allTime"][0], 700);
    {
        // The damaged file is kept aside, not overwritten.
        std::ifstream aside(File().string() + ".bad");
        std::stringstream kept;
        kept << aside.rdbuf();
        EXPECT_EQ(kept.str(), "{ not json");
    }

    // Only two of the five players are usable: "text" has its score as a string, "short" lacks the
    // time, and "list" is an array where an object of spans belongs. That leaves 600 ahead of 500,
    // so "fine" comes first. Their time lies 10,000 seconds before now_.
    Write(R"({"leaderboards": {"board": {
        "local": {"allTime": [500, 1899990000]},
        "text": {"allTime": ["900", 1899990000]},
        "short": {"allTime": [900]},
        "list": [1, 2],
        "fine": {"allTime": [600, 1899990000]}}}})");
    const auto page = Load(GameServicesPlatform::TimeSpan::AllTime);
    ASSERT_TRUE(page.valid);
    ASSERT_EQ(page.scores.size(), 2u);
    EXPECT_EQ(page.scores[0].userId, "fine");
    EXPECT_EQ(page.scores[1].userId, "local");
}

TEST_F(GameServicesPlatformTest, EachSpanKeepsItsOwnBestAndStartsAfreshWithItsPeriod)
{
    // The 400 is accepted but does not replace the 900. A day later the 300 opens a new daily and
    // a new weekly period and becomes the best of both, while the all-time best stays at 900.
    EXPECT_TRUE(Report(900));
    EXPECT_TRUE(Report(400));
    now_ += 86400; // Monday: a new day and a new week
    EXPECT_TRUE(Report(300));
    struct Case {
        GameServicesPlatform::TimeSpan span;
        int64_t best;
    } cases[] = {
        {GameServicesPlatform::TimeSpan::AllTime, 900},
        {GameServicesPlatform::TimeSpan::Weekly, 300},
        {GameServicesPlatform::TimeSpan::Daily, 300},
    };
    for (const Case& c : cases) {
        const auto page = Load(c.span);
        ASSERT_EQ(page.scores.size(), 1u);
        EXPECT_EQ(page.scores[0].value, c.best) << static_cast<int>(c.span);
    }
    // Signed out, nothing is stored or read.
    GameServicesPlatform::SignOut();
    EXPECT_FALSE(Report(5000));
    EXPECT_FALSE(Load(GameServicesPlatform::TimeSpan::AllTime).valid);
}

TEST_F(GameServicesPlatformTest, AchievementProgressOnlyRisesAndReadsBack)
{
    std::vector<bool> answers;
    auto record = [&answers](bool ok) { answers.push_back(ok); };
    // The 20 is answered with true although 40 stays in force, and 250 is cut to 100. All three
    // answers and the loaded list arrive in the one step below.
    GameServicesPlatform::ReportProgress("runs", 40.0, record);
    GameServicesPlatform::ReportProgress("runs", 20.0, record);
    GameServicesPlatform::ReportProgress("metres", 250.0, record);
    std::vector<GameServicesPlatform::AchievementState> loaded;
    GameServicesPlatform::LoadAchievements([&loaded](std::vector<GameServicesPlatform::AchievementState> list) {
        loaded = std::move(list);
    });
    engine::Engine::Step();
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true}));
    ASSERT_EQ(loaded.size(), 2u);
    // "metres" was reported last and still comes first, so the list follows the ids and not the
    // order of reports.
    EXPECT_EQ(loaded[0].id, "metres");
    EXPECT_DOUBLE_EQ(loaded[0].percentCompleted, 100.0) << "clamped to complete";
    EXPECT_EQ(loaded[1].id, "runs");
    EXPECT_DOUBLE_EQ(loaded[1].percentCompleted, 40.0) << "a lower report keeps the higher";
}

// A full disk once left game-services.json empty (the stream was checked
// before it was closed, and the empty temporary file renamed over the good
// one): the bests and achievements stay as they were.
TEST_F(GameServicesPlatformTest, AFullDiskKeepsThePreviousFile)
{
    // A good file has to exist first, as the test compares its text before and after the failed
    // write.
    ASSERT_TRUE(Report(700));
    std::ifstream before(File());
    std::stringstream good;
    good << before.rdbuf();
    ASSERT_FALSE(good.str().empty());
    // ENOSPC is the system's error for a full disk. Writes fail with it until the hook is set back
    // to 0.
    engine::AtomicFile::FailWritesForTesting(ENOSPC);
    Report(900);
    // The pool is drained while the hook is still on; otherwise a queued write could run after it
    // is lifted and succeed.
    engine::ThreadPool::WaitIdle();
    engine::AtomicFile::FailWritesForTesting(0);
    std::ifstream after(File());
    std::stringstream kept;
    kept << after.rdbuf();
    EXPECT_EQ(kept.str(), good.str());
    // The failed attempt must not leave its temporary file beside the good one either.
    EXPECT_FALSE(std::filesystem::exists(File().string() + ".tmp"));
}
