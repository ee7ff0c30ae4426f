// The app-events reporter's forms and the install report's delivery.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "OnlineTestSupport.h"
#include "engine/base/Clock.h"
#include "engine/io/Prefs.h"
#include "online/Facebook.h"

namespace {

using korvan::Facebook;
using namespace std::chrono;

std::string Value(const Facebook::Form& form, const std::string& key)
{
    for (const auto& [k, v] : form)
        if (k == key)
            return v;
    return "<none>";
}

class FacebookTest : public korvan::test::OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        // The delivery mark lives in the preferences, so one left by an earlier run would make the
        // "not yet delivered" check fail. TearDown deletes it again for the tests that follow.
        engine::Prefs::DeleteKey(Facebook::INSTALLED_SETTING);
        // The extra 900 milliseconds make the log time check meaningful: the form must carry whole
        // seconds, 1773144000, with the fraction cut off rather than rounded up.
        engine::Clock::SetFixedUtcNow(sys_days{2026y / March / 10} + 12h + milliseconds(900));
        korvan::test::CreateGlobal();
    }
    void TearDown() override
    {
        ::unsetenv(Facebook::HOST_SETTING);
        engine::Prefs::DeleteKey(Facebook::INSTALLED_SETTING);
        engine::Clock::SetFixedUtcNow(std::nullopt);
        OnlineTest::TearDown();
    }
};

TEST_F(FacebookTest, TheFormsCarryTheTrackingFieldsAndAnIntegerLogTime)
{
    const Facebook& fb = Facebook::instance();
    const Facebook::Form untracked = fb.InstallForm("ID", false);
    EXPECT_EQ(Value(untracked, "advertiser_id"), "<none>") << "no id without tracking";
    EXPECT_EQ(Value(untracked, "advertiser_tracking_enabled"), "0");
    EXPECT_EQ(Value(untracked, "application_tracking_enabled"), "1");
    EXPECT_EQ(Value(untracked, "event"), "MOBILE_APP_INSTALL");
    const Facebook::Form launch = fb.LaunchForm("ID", true);
    EXPECT_EQ(launch.front(), (std::pair<std::string, std::string>{"advertiser_id", "ID"}));
    EXPECT_EQ(Value(launch, "event"), "CUSTOM_APP_EVENTS");
    // The type is written out in full because the variable being declared already hides the
    // unqualified name "seconds" at this point.
    const long long seconds = duration_cast<std::chrono::seconds>(engine::Clock::UtcNow().time_since_epoch()).count();
    EXPECT_EQ(Value(launch, "custom_events"),
              "[{\"_eventName\":\"fb_mobile_activate_app\",\"_logTime\":" + std::to_string(seconds) + "}]");
    // A space becomes %20 rather than a plus sign, and the ampersand inside a value becomes %26,
    // so "1&2" reads "1%262". Only the separators between keys, values and pairs stay bare.
    EXPECT_EQ(Facebook::Encode({{"a b", "1&2"}, {"c", "d"}}), "a%20b=1%262&c=d");
}

TEST_F(FacebookTest, ADeliveredInstallIsRememberedAndAFailedOneIsReportedAgain)
{
    // Nothing listens: the install report fails in transport.
    ::setenv(Facebook::HOST_SETTING, ("http://127.0.0.1:" + std::to_string(korvan::test::ClosedPort())).c_str(), 1);
    Facebook::instance().OnLaunchReportToFacebook("123", true, "", false);
    // An absence cannot be waited for, so this loop runs its full 50 rounds, at least half a
    // second, to give the failure time to come through before the mark is checked.
    for (int i = 0; i < 50; ++i) {
        korvan::test::StepFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(engine::Prefs::HasKey(Facebook::INSTALLED_SETTING));

    // Any reply counts as delivered.
    korvan::test::RawServer server("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    std::string host = server.Url("/");
    // Drops the last character so that the host has the same form as the address set earlier,
    // without a trailing slash.
    host.pop_back();
    ::setenv(Facebook::HOST_SETTING, host.c_str(), 1);
    Facebook::instance().OnLaunchReportToFacebook("123", true, "", false);
    // Unlike the first wait, this one ends as soon as the mark appears; the 500 rounds only bound
    // how long a failing run takes.
    for (int i = 0; i < 500 && !engine::Prefs::HasKey(Facebook::INSTALLED_SETTING); ++i) {
        korvan::test::StepFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(engine::Prefs::HasKey(Facebook::INSTALLED_SETTING));
}

} // namespace
