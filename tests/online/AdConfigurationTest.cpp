/*
 * Follows the advertising limits from their startup values to those fetched from a settings
 * document. A local server hands out the document from www_, CloudSettings and AdConfiguration are
 * set up on top of it, and Values prints the static fields as one string to compare. The fetch
 * service reads the test's fixed clock, so advancing that clock is what brings about the second
 * fetch.
 */
#include "online/AdConfiguration.h"

#include <gtest/gtest.h>

#include "OnlineTestSupport.h"
#include "online/CloudSettings.h"
#include "online/ConfigStorage.h"
#include "online/UtcClock.h"
#include "server/LocalServer.h"

using namespace korvan;
using namespace std::chrono;
using korvan::test::OnlineTest;
using korvan::test::Pump;
using platform::RemoteConfigService;

namespace {

class AdConfigurationTest : public OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        UtcClock::SetFixedNow(UtcTime(sys_days(year(2031) / January / 1)));
        RemoteConfigService::Reset();
        // Ties the fetch service to the same clock that the test advances, so no real waiting is
        // needed between fetches.
        RemoteConfigService::SetClock(
            [] { return duration<double>(UtcClock::Now().time_since_epoch()).count(); });
        CloudSettings::ResetForTesting();
        AdConfiguration::ResetForTesting();
        www_ = folder_ / "www";
        LocalServer::Options options;
        options.root = www_;
        server_ = std::make_unique<LocalServer>(options);
        ASSERT_TRUE(server_->Start());
        // The address is asked for only after the server has started.
        ConfigStorage::SetRoot(server_->BaseUrl());
        test::CreateGlobal();
    }
    void TearDown() override
    {
        server_.reset();
        AdConfiguration::ResetForTesting();
        CloudSettings::ResetForTesting();
        RemoteConfigService::Reset();
        ConfigStorage::Reset();
        UtcClock::SetFixedNow(std::nullopt);
        OnlineTest::TearDown();
    }

    // The nine values in table order.
    static std::string Values()
    {
        auto b = [](bool v) { return std::string(v ? "T" : "F"); };
        return b(AdConfiguration::banners) + b(AdConfiguration::interstitials) + " " +
               std::to_string(AdConfiguration::minimumGames) + " " + std::to_string(AdConfiguration::maximumGames) +
               " " + std::to_string(AdConfiguration::maximumGamesFirstTime) + " " +
               std::to_string(AdConfiguration::minimumSeconds) + " " +
               std::to_string(AdConfiguration::maximumSeconds) + " " +
               std::to_string(AdConfiguration::maximumSecondsFirstTime) + " " +
               b(AdConfiguration::russianAdNetworkAllowed);
    }

    std::filesystem::path www_;
    std::unique_ptr<LocalServer> server_;
};

TEST_F(AdConfigurationTest, StartupValuesThenRemoteValuesAndAMissingKeyKeepsTheLastValue)
{
    // The fields are static, so this also checks that ResetForTesting cleared what an earlier test
    // left.
    EXPECT_EQ(Values(), "TT 0 0 0 0 0 0 T");
    AdConfiguration::SetStartupValues();
    EXPECT_EQ(Values(), "TT 0 2 2 0 90 90 T");

    test::WriteFile(www_ / ConfigStorage::SETTINGS_DOCUMENT,
                    R"({"ads_banners": false, "ads_minimum_games": 3, "ads_maximum_seconds": 30,
                        "ads_russian_ad_network_allowed": "false"})");
    CloudSettings::Setup();
    AdConfiguration::Setup();
    EXPECT_EQ(Values(), "TT 0 2 2 0 90 90 T") << "nothing fetched yet: the values stand";
    Pump([] { return !RemoteConfigService::IsFetchPending(); });
    // A finished fetch doesn't change the values by itself; 660 frames, 11 seconds at 60 a second,
    // give the game time to take them over. The four keys sent change and the others keep their
    // startup values. The text "false" counts as a bool.
    test::StepFrames(11 * 60);
    EXPECT_EQ(Values(), "FT 3 2 2 0 30 90 F");

    // The next document lacks the seconds: they keep 30, not 90.
    test::WriteFile(www_ / ConfigStorage::SETTINGS_DOCUMENT, R"({"ads_minimum_games": 1, "ads_maximum_games": 4})");
    UtcClock::Advance(minutes(15));
    // The count is checked too, because before the second fetch begins none is pending and the
    // wait would end at once.
    Pump([] { return RemoteConfigService::FetchCount() == 2 && !RemoteConfigService::IsFetchPending(); });
    test::StepFrames(11 * 60);
    EXPECT_EQ(Values(), "FT 1 4 2 0 30 90 F");
}

} // namespace
