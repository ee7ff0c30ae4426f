// The revive and head-start offers report the option the player took.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "platform/AnalyticsService.h"
#include "screens/HeadStartDialog.h"
#include "screens/ReviveScreen.h"

namespace {

using korvan::GameData;

// Returns each queued event as its name, a space and its data, then empties the queue, so a second
// call sees just what was reported since the first. The data is compared as dumped text, which
// makes the order of its keys count as well.
std::vector<std::string> Events()
{
    std::vector<std::string> out;
    for (const auto& r : platform::AnalyticsService::queue().records())
        out.push_back(r["name"].get<std::string>() + " " + r["data"].dump());
    platform::AnalyticsService::Reset();
    return out;
}

class OfferAnalytics : public screenstest::ScreensFixture {};

TEST_F(OfferAnalytics, ReviveAndHeadStartReportTheKeyOrTheVideo)
{
    platform::AnalyticsService::Reset();
    auto* revive = engine::GameObject::Create("Revive")->AddComponent<korvan::ReviveScreen>();
    // A key is in hand so that option 1 has something to spend; option 2 is the video.
    GameData::AddPresentKeys(1);
    revive->ResolveDialog(1);
    revive->ResolveDialog(2);
    revive->ResolveDialog(0); // declining is not an option reported
    EXPECT_EQ(Events(), (std::vector<std::string>{R"(ReviveScreen {"option":"SpendExistingKey"})",
                                                   R"(ReviveScreen {"option":"WatchAdForKey"})"}));

    auto* go = engine::GameObject::Create("HeadStart");
    auto* dialog = go->AddComponent<korvan::HeadStartDialog>();
    // The ID given here is what the events must carry as "type".
    dialog->headStart = {"Magnet", "powerup.magnet", ""};
    GameData::AddPresentKeys(1);
    // The video comes first this time, so the expected events are in the opposite order to the
    // revive ones.
    dialog->ResolveDialog(2);
    dialog->ResolveDialog(1);
    EXPECT_EQ(Events(), (std::vector<std::string>{R"(HeadStartScreen {"type":"Magnet","option":"WatchAdForKey"})",
                                                   R"(HeadStartScreen {"type":"Magnet","option":"SpendExistingKey"})"}));
}

} // namespace
