// The present and call-back reminders in a whole game process: going to the
// background or quitting schedules them from the present timer and the
// clock, in the data folder's notification file; coming back cancels them.
#include <gtest/gtest.h>

#include "GameProcessFixture.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/GameData.h"
#include "core/Global.h"
#include "core/SessionTally.h"
#include "engine/base/Clock.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "online/KorvanLocalNotificationsService.h"
#include "platform/LocalNotificationsPlugin.h"
#include "screens/SplashScreen.h"
#include "ui/Translation.h"

namespace korvan {
namespace {

using namespace std::chrono;
using Plugin = platform::LocalNotificationsPlugin;

// Starts each test at the Home scene with the clock held at 9:00 on 1 June 2026, so that fire
// times can be compared to the exact millisecond.
class ReminderSessionTest : public GameProcessFixture {
protected:
    void SetUp() override
    {
        // Set before the session starts, so that start-up already sees the fixed time; TearDown
        // lifts it only after the session has ended.
        engine::Clock::SetFixedUtcNow(sys_days{2026y / June / 1} + 9h);
        StartSession(4242);
        SplashScreen::hasShown = true;
        ASSERT_TRUE(StepUntil([] { return engine::SceneManager::ActiveScene().name() == "Home"; }, 60 * 10, false));
    }
    void TearDown() override
    {
        // A failed ASSERT between pausing and resuming returns early and would leave the engine
        // paused.
        if (engine::Engine::IsApplicationPaused())
            engine::Engine::SetApplicationPaused(false);
        EndSession();
        engine::Clock::SetFixedUtcNow(std::nullopt);
    }
    struct Kept {
        int64_t id;
        int64_t fireAtUnixMs;
        std::string body;
    };
    // Reads the reminders from disk rather than from the plugin's memory. With exceptions off, an
    // absent file or invalid JSON parses to a discarded value and gives an empty list. Entries
    // keep the file's order, which the test indexes by.
    static std::vector<Kept> File()
    {
        std::ifstream in(Plugin::FilePath());
        const auto doc = nlohmann::json::parse(
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), nullptr, false);
        std::vector<Kept> kept;
        if (doc.is_object() && doc["scheduled"].is_array())
            for (const auto& e : doc["scheduled"])
                kept.push_back({e["id"].get<int64_t>(), e["fireAtUnixMs"].get<int64_t>(), e["body"].get<std::string>()});
        return kept;
    }
    static int64_t Ms(engine::UtcDateTime t) { return duration_cast<milliseconds>(t.time_since_epoch()).count(); }
    static void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine::Engine::Step();
    }
};

TEST_F(ReminderSessionTest, TheBackgroundAndTheWayOutScheduleThePresentAndTheCallBacksAndComingBackCancelsThem)
{
    ASSERT_TRUE(Global::instance());
    auto* service = Global::instance()->gameObject()->GetComponent<KorvanLocalNotificationsService>();
    ASSERT_TRUE(service) << "the global object carries the reminders from start-up";
    // A present opened two hours ago: the next is due in four.
    GameData::SetPresentCollected();
    engine::Clock::Advance(duration_cast<engine::Ticks>(hours(2)));
    // Taken after the clock has moved and before the pause, at the same held instant as `now`, so
    // their sum is exactly the present's due time.
    const engine::Ticks untilPresent = GameData::TimeToNextPresent();
    ASSERT_GT(untilPresent, engine::Ticks::zero());
    const engine::UtcDateTime now = engine::Clock::UtcNow();
    // The tally may already hold earlier schedulings, so the test checks the rise, not the total.
    const long scheduled = SessionTally::Count("notifications.scheduled");

    engine::Engine::SetApplicationPaused(true);
    Frames(2);
    std::vector<Kept> kept = File();
    ASSERT_EQ(kept.size(), 5u);
    // The present comes first, then the call-backs: from 11:00 on 1 June they fall at 11:00 on 6,
    // 11 and 16 June and 1 July.
    const std::vector<int64_t> fireAt{Ms(now + untilPresent), Ms(now + days(5)), Ms(now + days(10)),
                                      Ms(now + days(15)), Ms(now + days(30))};
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].id, static_cast<int64_t>(i + 1));
        EXPECT_EQ(kept[i].fireAtUnixMs, fireAt[i]) << i;
    }
    EXPECT_EQ(kept[0].body, Translation::Get("pushnotifications.gift"));
    EXPECT_EQ(kept[4].body, Translation::Get("pushnotifications.wobbo.retention.4"));
    EXPECT_EQ(SessionTally::Count("notifications.scheduled"), scheduled + 5);

    // Back in the foreground: all cancelled.
    engine::Engine::SetApplicationPaused(false);
    Frames(2);
    EXPECT_TRUE(File().empty());
    EXPECT_TRUE(Plugin::scheduled().empty());

    // Quitting with the present waiting: only the four call-backs, ids from 1.
    engine::Clock::Advance(duration_cast<engine::Ticks>(hours(5)));
    // It is now 16:00, past the present's due time, so the call-backs move up to index 0 and id 1,
    // the first due at 16:00 on 6 June.
    const engine::UtcDateTime later = engine::Clock::UtcNow();
    // Called straight on the component, so the quit path runs while the process lives on and the
    // file can be read.
    service->OnApplicationQuit();
    kept = File();
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[0].id, 1);
    EXPECT_EQ(kept[0].fireAtUnixMs, Ms(later + days(5)));
    EXPECT_EQ(kept[3].fireAtUnixMs, Ms(later + days(30)));
    // And the next start's foreground clears them again.
    engine::Engine::SetApplicationPaused(true);
    // No frame is stepped after this, so the file has to be empty by the time the call returns.
    engine::Engine::SetApplicationPaused(false);
    EXPECT_TRUE(File().empty());
}

} // namespace
} // namespace korvan
