// The analytics layer and its wrappers as the start-up wires them: the
// first load's reports, the wrappers on the global object, the splash's
// hold-back of crash-report lines, the flush on the background notice, and
// the game-over screen's events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "GameProcessFixture.h"
#include "core/Global.h"
#include "flow/RunGameOverServices.h"
#include "engine/scene/GameObject.h"
#include "online/Analytics.h"
#include "online/ZindleAttribution.h"
#include "online/ZindleCrashReports.h"
#include "platform/AnalyticsService.h"
#include "platform/AttributionSdk.h"
#include "platform/CrashReportSdk.h"

namespace korvan {
namespace {

std::vector<std::string> EngineEventNames()
{
    std::vector<std::string> names;
    for (const auto& r : platform::AnalyticsService::queue().records())
        names.push_back(r["name"].get<std::string>());
    return names;
}

class AnalyticsWiringTest : public GameProcessFixture {
protected:
    static void SetUpTestSuite()
    {
        // The deployment's attribution settings, read by the wiring.
        setenv(ZindleAttribution::DEV_KEY_SETTING, "testKey0123456789abcde", 1);
        setenv(ZindleAttribution::PACKAGE_NAME_SETTING, "com.example.korvan", 1);
        freshProcess = !GameData::IsLoaded() && !ServiceWiring::IsWired();
        // As the game's main does: the reports are wired before the load.
        ServiceWiring::WireStartupReports();
        GameProcessFixture::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        GameProcessFixture::TearDownTestSuite();
        unsetenv(ZindleAttribution::DEV_KEY_SETTING);
        unsetenv(ZindleAttribution::PACKAGE_NAME_SETTING);
    }
    static inline bool freshProcess = false;
};

TEST_F(AnalyticsWiringTest, StartUpReportsTheLoadAndPutsTheWrappersOnTheGlobalObject)
{
    if (!freshProcess)
        GTEST_SKIP() << "needs a process of its own (as CTest runs it)";
    engine::GameObject* global = Global::instance() ? Global::instance()->gameObject() : nullptr;
    ASSERT_NE(global, nullptr);
    ASSERT_NE(ZindleCrashReports::instance, nullptr);
    ASSERT_NE(ZindleAttribution::instance, nullptr);
    EXPECT_EQ(ZindleCrashReports::instance->gameObject(), global);
    EXPECT_EQ(ZindleAttribution::instance->gameObject(), global);
    EXPECT_TRUE(platform::AttributionSdk::IsStarted());
    EXPECT_EQ(platform::AttributionSdk::AppId(), "com.example.korvan");

    // The start-up summary went out with the load; the online state follows
    // once the connectivity test answers (no server: offline).
    EXPECT_EQ(EngineEventNames(), std::vector<std::string>{"Startup"});
    EXPECT_FALSE(ZindleCrashReports::bInited);
    StartSession(7);
    ZindleCrashReports::Log("first frame");
    EXPECT_FALSE(ZindleCrashReports::bInited) << "held back for one frame";
    engine::Engine::Step();
    EXPECT_TRUE(ZindleCrashReports::bInited);
    ZindleCrashReports::Log("second frame");
    ASSERT_FALSE(platform::CrashReportSdk::queue().records().empty());
    EXPECT_EQ(platform::CrashReportSdk::queue().records().back()["message"], "second frame");
    EXPECT_EQ(EngineEventNames(), (std::vector<std::string>{"Startup", "LogOnline"}));
    // Attribution got the events sent before it started.
    ASSERT_GE(platform::AttributionSdk::queue().records().size(), 2u);
    EXPECT_EQ(platform::AttributionSdk::queue().records()[0]["name"], "Startup");

    // Going to the background sends the queue.
    engine::Engine::SetApplicationPaused(true);
    engine::Engine::SetApplicationPaused(false);
    EXPECT_TRUE(platform::AnalyticsService::queue().records().empty());
    std::ifstream in(platform::AnalyticsService::queue().path());
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_NE(line.find("\"Startup\""), std::string::npos);
    EndSession();
}

TEST_F(AnalyticsWiringTest, TheGameOverScreensEventsBecomeTheirAnalyticsEvents)
{
    platform::AnalyticsService::Reset();
    RunGameOverServices services;
    services.LogEvent("GameOver", "type=Normal;travelled=440;theme=San Francisco");
    services.LogEvent("GameOver", "type=Replay;theme=LA");
    services.LogEvent("GameOverBanner", "banner=BuyOutAds;result=Declined");
    std::vector<std::string> events;
    for (const auto& r : platform::AnalyticsService::queue().records())
        events.push_back(r["name"].get<std::string>() + " " + r["data"].dump());
    EXPECT_EQ(events, (std::vector<std::string>{
                          R"(GameOver {"type":"Normal","travelled":440})",
                          R"(ThemeUsed {"theme":"San Francisco","type":"Normal"})",
                          R"(GameOver {"type":"Replay"})",
                          R"(ThemeUsed {"theme":"LA","type":"Replay"})",
                          R"(GameOverBanner {"banner":"BuyOutAds","result":"Declined"})",
                      }));
}

} // namespace
} // namespace korvan
