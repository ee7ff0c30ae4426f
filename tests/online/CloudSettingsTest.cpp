/*
 * Runs CloudSettings with a settings document from a LocalServer. Two kinds of time are at work:
 * test::StepFrames moves the frames, 60 to a second, which pace the steps after Setup, while a
 * fixed UtcClock decides when the next refresh is due. Setup starts a fetch, the values become
 * active some five seconds later, and onRefresh is raised after about ten. Settings, service and
 * clock are static, so the fixture resets them around each test.
 */
#include "online/CloudSettings.h"

#include <gtest/gtest.h>

#include "OnlineTestSupport.h"
#include "online/ConfigStorage.h"
#include "server/LocalServer.h"

using namespace korvan;
using namespace std::chrono;
using korvan::test::OnlineTest;
using korvan::test::Pump;
using platform::RemoteConfigService;

namespace {

class CloudSettingsTest : public OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        // A fixed time lets the expiry be compared exactly and makes the quarter hour pass only
        // when a test advances the clock.
        UtcClock::SetFixedNow(UtcTime(sys_days(year(2031) / January / 1)));
        RemoteConfigService::Reset();
        // The service's "fetched recently" clock follows the test's clock.
        RemoteConfigService::SetClock(
            [] { return duration<double>(UtcClock::Now().time_since_epoch()).count(); });
        CloudSettings::ResetForTesting();
        www_ = folder_ / "www";
        // The values mix types on purpose: a boolean and a number written as strings, a fraction
        // that is read as an integer, and a number too large for a float.
        test::WriteFile(www_ / ConfigStorage::SETTINGS_DOCUMENT,
                        R"({"ask_for_age__android": true, "cloudsave_nagcount": 5, "messages": "news,sale",
                            "ads_minimum_games": 4.9, "gameover_banner_shop": "false", "ratio": "0.25",
                            "huge": 1e300})");
        LocalServer::Options options;
        options.root = www_;
        server_ = std::make_unique<LocalServer>(options);
        ASSERT_TRUE(server_->Start());
        ConfigStorage::SetRoot(server_->BaseUrl());
        global_ = test::CreateGlobal();
        refreshes_ = 0;
        // The handler captures the fixture, so the token is kept and TearDown unsubscribes first.
        // The event is static and would otherwise call into a destroyed object.
        token_ = CloudSettings::onRefresh.Subscribe([this] { ++refreshes_; });
    }
    void TearDown() override
    {
        CloudSettings::onRefresh.Unsubscribe(token_);
        server_.reset();
        CloudSettings::ResetForTesting();
        RemoteConfigService::Reset();
        ConfigStorage::Reset();
        UtcClock::SetFixedNow(std::nullopt);
        OnlineTest::TearDown();
    }

    std::filesystem::path www_;
    std::unique_ptr<LocalServer> server_;
    Global* global_ = nullptr;
    int refreshes_ = 0;
    engine::EventToken token_ = 0;
};

} // namespace

TEST_F(CloudSettingsTest, DefaultsWithoutRemoteValues)
{
    // Setup is not called here, so no value has been fetched and each getter must hand back the
    // default it was given.
    EXPECT_FALSE(CloudSettings::GetBoolean(CloudSettings::ASK_FOR_AGE, false));
    EXPECT_EQ(CloudSettings::GetInt(CloudSettings::CLOUDSAVE_NAGCOUNT, 2), 2);
    EXPECT_EQ(CloudSettings::GetString(CloudSettings::MESSAGES, "default"), "default");
    EXPECT_TRUE(CloudSettings::GetBoolean("gameover-banner-shop", true));
    EXPECT_FLOAT_EQ(CloudSettings::GetFloat("ratio", 1.5f), 1.5f);
    // The second member tells whether a value was found, which a returned default alone can't
    // show.
    EXPECT_FALSE(CloudSettings::GetConfigValue("messages").second);
    // The first check refreshes at once.
    EXPECT_TRUE(CloudSettings::HasExpired());
}

TEST_F(CloudSettingsTest, SetupActivatesTheSettingsAndRaisesRefreshAboutTenSecondsLater)
{
    CloudSettings::Setup();
    EXPECT_FALSE(CloudSettings::HasExpired());
    EXPECT_EQ(CloudSettings::expiry(), UtcClock::Now() + minutes(15));
    // Waits for the reply first, so that the frames counted below measure the delay and not the
    // network.
    Pump([] { return !RemoteConfigService::IsFetchPending(); });
    // Fetched but not active before 5 s.
    test::StepFrames(4 * 60);
    EXPECT_FALSE(CloudSettings::GetBoolean(CloudSettings::ASK_FOR_AGE, false));
    // 4 + 2 = 6 seconds of frames, just past the activation at five.
    test::StepFrames(2 * 60);
    EXPECT_TRUE(CloudSettings::GetBoolean(CloudSettings::ASK_FOR_AGE, false));
    EXPECT_EQ(CloudSettings::GetInt(CloudSettings::CLOUDSAVE_NAGCOUNT, 2), 5);
    EXPECT_EQ(CloudSettings::GetString(CloudSettings::MESSAGES, "default"), "news,sale");
    // The hyphen in the key finds the underscore of the document, and 4.9 is cut to 4, not rounded
    // to 5.
    EXPECT_EQ(CloudSettings::GetInt("ads-minimum_games", 0), 4);
    EXPECT_FALSE(CloudSettings::GetBoolean("gameover-banner-shop", true));
    EXPECT_FLOAT_EQ(CloudSettings::GetFloat("ratio", 1.0f), 0.25f);
    // 1e300 is beyond the largest float, about 3.4e38, and becomes infinity instead of falling
    // back to the default.
    EXPECT_EQ(CloudSettings::GetFloat("huge", 1.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(refreshes_, 0);
    // 6 + 5 = 11 seconds of frames, past the ten at which the refresh is raised.
    test::StepFrames(5 * 60);
    EXPECT_EQ(refreshes_, 1);
    EXPECT_EQ(CloudSettings::InstanceId().size(), 22u);
}

TEST_F(CloudSettingsTest, SetupRecursEveryFifteenMinutes)
{
    CloudSettings::Setup();
    Pump([] { return !RemoteConfigService::IsFetchPending(); });
    test::StepFrames(11 * 60);
    ASSERT_EQ(refreshes_, 1);
    EXPECT_EQ(RemoteConfigService::FetchCount(), 1);

    test::WriteFile(www_ / ConfigStorage::SETTINGS_DOCUMENT, R"({"cloudsave_nagcount": 9})");
    // At 14 minutes nothing may be fetched. The one minute added below reaches the expiry of 15
    // exactly, and that is already enough.
    UtcClock::Advance(minutes(14));
    test::StepFrames(30);
    EXPECT_EQ(RemoteConfigService::FetchCount(), 1);
    UtcClock::Advance(minutes(1));
    // The global object's frame hook sees the refresh due.
    Pump([] { return RemoteConfigService::FetchCount() == 2 && !RemoteConfigService::IsFetchPending(); });
    test::StepFrames(11 * 60);
    EXPECT_EQ(refreshes_, 2);
    EXPECT_EQ(CloudSettings::GetInt(CloudSettings::CLOUDSAVE_NAGCOUNT, 2), 9);
    // The second document has no messages, so the old value is gone: a fetch replaces the whole
    // set and doesn't merge into it.
    EXPECT_EQ(CloudSettings::GetString(CloudSettings::MESSAGES, "default"), "default");
}

TEST_F(CloudSettingsTest, OfflineKeepsDefaultsAndStillRaisesRefresh)
{
    ConfigStorage::SetOffline();
    CloudSettings::Setup();
    test::StepFrames(11 * 60);
    // Listeners waiting for the refresh are still told when nothing could be fetched, and they
    // then read the defaults.
    EXPECT_EQ(refreshes_, 1);
    EXPECT_EQ(RemoteConfigService::FetchCount(), 0);
    EXPECT_EQ(CloudSettings::GetInt(CloudSettings::CLOUDSAVE_NAGCOUNT, 2), 2);
}

TEST_F(CloudSettingsTest, ServiceValueConversions)
{
    using V = RemoteConfigService::ConfigValue;
    // Builds a value as if it had come from the service. The V{} at the end has no content and
    // converts to false.
    auto value = [](nlohmann::json j) {
        V v;
        v.value = std::move(j);
        v.source = RemoteConfigService::ValueSource::Remote;
        return v;
    };
    EXPECT_EQ(value(7).LongValue(), 7);
    EXPECT_EQ(value("12").LongValue(), 12);
    // The whole text must be a number: "12x" gives 0, not the 12 it starts with.
    EXPECT_EQ(value("12x").LongValue(), 0);
    EXPECT_EQ(value(true).LongValue(), 1);
    EXPECT_DOUBLE_EQ(value("2.5").DoubleValue(), 2.5);
    EXPECT_EQ(value(3).StringValue(), "3");
    EXPECT_TRUE(value("Yes").BooleanValue());
    EXPECT_TRUE(value(1).BooleanValue());
    EXPECT_FALSE(value("off").BooleanValue());
    EXPECT_FALSE(V{}.BooleanValue());
}
