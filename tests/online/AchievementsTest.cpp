// The platform achievements' mirror: progress set by name, reported in
// percent when it rose, and reloaded from the platform after a sign-in.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "OnlineTestSupport.h"
#include "core/Global.h"
#include "engine/io/Resources.h"
#include "online/Achievements.h"
#include "online/GameServicesConfig.h"
#include "online/GameServicesManager.h"
#include "platform/GameServicesPlatform.h"

using namespace korvan;
using platform::GameServicesPlatform;

namespace {

// Each test starts signed in, with three configured achievements, of which "local.only" has no
// platformId. The content root has to point at the test's config.json before the cached settings
// are dropped and the global object is made, or the values of an earlier root could be used.
class AchievementsTest : public test::OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        previousContent_ = engine::Resources::ContentRoot();
        const auto content = folder_ / "content";
        test::WriteFile(content / "ResourceRoot.txt", "R");
        std::filesystem::create_directories(content / "R");
        test::WriteFile(content / "R" / "config.json", R"({"achievements": {
            "complete.25.runs": {"platformId": "p.runs25", "otherPlatformId": "o.runs25"},
            "travel.500.metres": {"platformId": "p.travel500", "otherPlatformId": "o.travel500"},
            "local.only": {"otherPlatformId": "o.local"}}})");
        engine::Resources::SetContentRoot(content);
        Global::ResetCachesForTesting();
        GameServicesConfig::ResetForTesting();
        GameServicesPlatform::Reset();
        GameServicesManager::ResetForTesting();
        global_ = test::CreateGlobal();
        GameServicesPlatform::SetAvailable(true);
        ASSERT_NE(GameServicesManager::Create(), nullptr);
        test::StepFrames(2);
        ASSERT_TRUE(GameServicesManager::UserSignedIn());
        // Signing in loads progress from the platform, so the mirror is cleared last, once the two
        // frames have passed.
        Achievements::Clear();
    }
    void TearDown() override
    {
        GameServicesManager::ResetForTesting();
        GameServicesConfig::ResetForTesting();
        GameServicesPlatform::Reset();
        engine::Resources::SetContentRoot(previousContent_);
        // The caches go after the old content root is back, so that nothing read from this test's
        // folder is kept for the next test.
        Global::ResetCachesForTesting();
        Achievements::Clear();
        OnlineTest::TearDown();
    }

    // What the platform holds, by its ids.
    static std::map<std::string, double> OnPlatform()
    {
        std::map<std::string, double> held;
        // Set after the list is copied, so that an empty answer can be told from no answer within
        // the 20 frames.
        bool done = false;
        GameServicesPlatform::LoadAchievements([&](std::vector<GameServicesPlatform::AchievementState> list) {
            for (const auto& a : list)
                held[a.id] = a.percentCompleted;
            done = true;
        });
        EXPECT_TRUE(test::Pump([&] { return done; }, 20));
        return held;
    }

    Global* global_ = nullptr;
    std::filesystem::path previousContent_;
};

TEST_F(AchievementsTest, ProgressThatRoseIsReportedInPercentByPlatformId)
{
    // 10 of 25 is 0.4 and is reported as 40 percent; the bool form means done, which is 100. The
    // float 0.4 is not exact once widened to double, hence the tolerance in the checks on the
    // platform's values.
    Achievements::SetProgress("complete.25.runs", 10, 25);
    EXPECT_FLOAT_EQ(Achievements::GetProgress("complete.25.runs"), 0.4f);
    Achievements::SetProgress("travel.500.metres", true);
    Achievements::SetProgress("local.only", true);
    Achievements::SetProgress("not.in.table", true);
    EXPECT_FALSE(Achievements::IdIsValid("not.in.table"));
    EXPECT_EQ(Achievements::GetProgress("not.in.table"), 0.0f);
    Achievements::ReportAll();
    const auto held = OnPlatform();
    ASSERT_EQ(held.size(), 2u) << "an entry without a game-services id is never reported";
    EXPECT_NEAR(held.at("p.runs25"), 40.0, 1e-4);
    EXPECT_NEAR(held.at("p.travel500"), 100.0, 1e-4);

    // No goal to divide by: nothing done is nothing reached.
    Achievements::SetProgress("complete.25.runs", 0, 0);
    EXPECT_EQ(Achievements::GetProgress("complete.25.runs"), 0.0f);
    // A plain division would give infinity here, and clamping that would show the achievement as
    // complete.
    Achievements::SetProgress("complete.25.runs", 5, 0);
    EXPECT_EQ(Achievements::GetProgress("complete.25.runs"), 0.0f) << "a goal of 0 reports 0";
    Achievements::SetProgress("complete.25.runs", 5, -3);
    EXPECT_EQ(Achievements::GetProgress("complete.25.runs"), 0.0f);
    // 30 of 25 would be 1.2. The calls above also show that the stored value may fall, from 0.4 to
    // 0; only reporting depends on a rise.
    Achievements::SetProgress("complete.25.runs", 30, 25);
    EXPECT_EQ(Achievements::GetProgress("complete.25.runs"), 1.0f) << "clamped";
}

TEST_F(AchievementsTest, ARefreshLoadsThePlatformsProgressAndReportsNothingBack)
{
    GameServicesPlatform::ReportProgress("p.travel500", 50.0, nullptr);
    GameServicesPlatform::ReportProgress("p.unknown", 70.0, nullptr);
    // 0.8 is set locally and never reported, so the refresh below has no copy of it to bring back.
    Achievements::SetProgress("complete.25.runs", 20, 25);
    Achievements::Refresh();
    // The load answers some frames later, so the test waits for the value itself to appear.
    ASSERT_TRUE(test::Pump([] { return Achievements::GetProgress("travel.500.metres") > 0.0f; }, 20));
    EXPECT_FLOAT_EQ(Achievements::GetProgress("travel.500.metres"), 0.5f);
    EXPECT_EQ(Achievements::GetProgress("complete.25.runs"), 0.0f) << "the table is made anew";
    // Nothing loaded is reported back: the platform keeps its own values.
    GameServicesPlatform::ReportProgress("p.travel500", 80.0, nullptr);
    // The mirror still holds 0.5 while the platform has moved on to 80, so a repeated report would
    // carry 50 and could undo the newer value.
    Achievements::ReportAll();
    EXPECT_NEAR(OnPlatform().at("p.travel500"), 80.0, 1e-4);
    // The id is the entry's place in config.json counted from 0, and "local.only" comes third.
    EXPECT_EQ(Achievements::FindByOtherPlatformId("o.local")->id, 2);
    // The platform sent progress for this id, but a refresh adds no entry for an id that the
    // configuration lacks.
    EXPECT_EQ(Achievements::FindByServicesId("p.unknown"), nullptr);
    Achievements::Show();
    EXPECT_EQ(GameServicesPlatform::achievementScreensShown(), 1);
}

} // namespace
