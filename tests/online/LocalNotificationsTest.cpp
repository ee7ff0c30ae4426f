// The game's reminders through the desktop notification plug-in, which
// records what it is asked to schedule.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "OnlineTestSupport.h"
#include "core/GameData.h"
#include "engine/base/Clock.h"
#include "engine/scene/GameObject.h"
#include "online/KorvanLocalNotificationsService.h"
#include "platform/LocalNotificationsPlugin.h"
#include "ui/Translation.h"

namespace {

using korvan::GameData;
using korvan::KorvanLocalNotificationsService;
using korvan::Translation;
using Plugin = platform::LocalNotificationsPlugin;
using namespace std::chrono;

// Runs the service against a plug-in that only records, with a fixed clock so that the delays can
// be foretold.
class LocalNotificationsTest : public korvan::test::OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        Plugin::Reset();
        // Noon on a fixed day is the starting point, and only Advance moves it. TearDown passes
        // nullopt so that later tests do not inherit the fixed time.
        engine::Clock::SetFixedUtcNow(sys_days{2026y / March / 10} + 12h);
        GameData::current = std::make_unique<GameData>();
        korvan::test::CreateGlobal();
        service = KorvanLocalNotificationsService::Create();
        // A fatal failure here skips the test body, which uses the pointer unchecked, while
        // TearDown still runs.
        ASSERT_TRUE(service);
    }
    void TearDown() override
    {
        // The game data goes while the engine still exists; the base class shuts the engine down
        // last.
        GameData::current.reset();
        engine::Clock::SetFixedUtcNow(std::nullopt);
        Plugin::Reset();
        OnlineTest::TearDown();
    }
    // The ids in the order in which the plug-in lists them, so a comparison checks order as well
    // as content.
    static std::vector<int32_t> Ids()
    {
        std::vector<int32_t> ids;
        for (const auto& n : Plugin::scheduled())
            ids.push_back(n.id);
        return ids;
    }
    KorvanLocalNotificationsService* service = nullptr;
};

TEST_F(LocalNotificationsTest, TheBackgroundSchedulesTheGiftAndTheFourCallBacksAndTheForegroundClears)
{
    // A present awarded two hours ago: the next is due in four hours.
    GameData::SetPresentCollected();
    engine::Clock::Advance(duration_cast<engine::Ticks>(hours(2)));
    service->OnApplicationPause(true);
    const auto& s = Plugin::scheduled();
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(s[0].body, Translation::Get("pushnotifications.gift"));
    // In milliseconds: 4 hours for the gift, then 5, 10, 15 and 30 days for the call-backs;
    // 432,000,000 / 86,400,000 = 5.
    const std::vector<int64_t> delays{14'400'000, 432'000'000, 864'000'000, 1'296'000'000, 2'592'000'000};
    for (size_t i = 0; i < s.size(); ++i) {
        // A delay may fall short of its nominal value by less than a second, but may not exceed
        // it.
        EXPECT_LE(s[i].delayMilliseconds, delays[i]) << i;
        EXPECT_GT(s[i].delayMilliseconds, delays[i] - 1000) << i;
        EXPECT_EQ(s[i].smallIcon, "zindle_icon");
        EXPECT_EQ(s[i].kind, "Notification");
    }
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(s[static_cast<size_t>(k)].body,
                  Translation::Get("pushnotifications.wobbo.retention." + std::to_string(k)));
    EXPECT_FALSE(Plugin::activityClassName().empty());

    // Back in the foreground: everything cleared; away again: a fresh set.
    service->OnApplicationPause(false);
    EXPECT_TRUE(Plugin::scheduled().empty());
    // With the present waiting, only the four call-backs, ids from 1.
    engine::Clock::Advance(duration_cast<engine::Ticks>(hours(5)));
    // Seven hours have now passed since the award (2 + 5), beyond the six-hour wait, so the gift
    // reminder is left out and numbering starts again at 1.
    service->OnApplicationQuit();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(LocalNotificationsTest, AtMostNineAPassAndNothingWithoutThePlugin)
{
    // The first call makes four and the second asks for seven: the count reaches 11 although only
    // nine get through, so it includes the dropped ones.
    service->CreateLocalNotifications();
    service->CreateRetentionNotifications({1, 2, 3, 4, 5, 6, 7}, "more");
    EXPECT_EQ(Plugin::scheduled().size(), 9u) << "the tenth and later are dropped";
    EXPECT_EQ(service->notificationsCount, 11);

    // A start (in the foreground) cancels what an earlier session left.
    Plugin::SetNotification(1, 60'000, "Korvan", "left", "zindle_icon", "Notification");
    auto* started = engine::GameObject::Create("Started")->AddComponent<KorvanLocalNotificationsService>();
    // The component needs a frame to start before its effect on the plug-in can be checked.
    korvan::test::StepFrames(1);
    EXPECT_TRUE(started->pluginObject);
    EXPECT_TRUE(Plugin::scheduled().empty());

    Plugin::Reset();
    // Made unavailable before the component exists. The pause must then neither schedule nor even
    // clear, hence the check on clears().
    Plugin::SetAvailable(false);
    auto* other = engine::GameObject::Create("Other")->AddComponent<KorvanLocalNotificationsService>();
    other->OnApplicationPause(true);
    EXPECT_TRUE(Plugin::scheduled().empty());
    EXPECT_EQ(Plugin::clears(), 0);
}

} // namespace
