// The mission updates overlay from its packaged layout: the notices it
// hears while shown, the latest first, each paid as its popup closes, and
// the caller's action once nothing is left.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "missions/KorvanMissions.h"
#include "missions/MissionsSystem.h"
#include "screens/MissionUpdatesScreen.h"
#include "ui/PopupDialog.h"
#include "ScreenTestSupport.h"

namespace {

using korvan::MissionUpdatesScreen;
using korvan::MissionsSystem;

class MissionUpdates : public screenstest::ScreensFixture {
protected:
    void TearDown() override
    {
        MissionsSystem::onMissionCompleteNotification.Clear();
        MissionsSystem::onRankUpNotification.Clear();
        korvan::KorvanMissions::onAddMissionCoins.Clear();
        ScreensFixture::TearDown();
    }
    MissionsSystem::Notice Notice(const std::string& id, const std::string& image)
    {
        return std::make_shared<korvan::CompletionStubContainer>(id, "title " + id, "desc " + id, image,
                                                                 [this, id] { paid.push_back(id); });
    }
    static void Close(MissionUpdatesScreen::MissionSystemPopup& popup) { popup.dialog->DismissWithResult(0); }
    std::vector<std::string> paid;
};

TEST_F(MissionUpdates, NoticesShowLatestFirstAndEachPaysAsItsPopupCloses)
{
    engine::GameObject* go = CopyLayout("MissionUpdates", nullptr);
    auto* overlay = go->GetComponent<MissionUpdatesScreen>();
    ASSERT_TRUE(overlay);
    int done = 0;
    overlay->Show([&] { ++done; });
    // Two missions, then a rank-up, as the round's end raises them.
    MissionsSystem::onMissionCompleteNotification.Invoke(Notice("m1", "mission_run"));
    MissionsSystem::onMissionCompleteNotification.Invoke(Notice("m2", "mission_coins"));
    MissionsSystem::onRankUpNotification.Invoke(Notice("skater", "rank_skater"));
    Step();
    ASSERT_TRUE(overlay->rankUpdatePopup.active());
    EXPECT_FALSE(overlay->missionUpdatePopup.active());
    EXPECT_EQ(overlay->rankUpdatePopup.descriptionTxt->text(), "desc skater");
    EXPECT_EQ(overlay->rankUpdatePopup.iconImg->texture(), "Common/RankIcons/rank_skater.png");
    EXPECT_TRUE(paid.empty()) << "nothing is paid before its popup closes";

    auto closeAndStep = [&](MissionUpdatesScreen::MissionSystemPopup& popup) {
        Close(popup);
        for (int i = 0; i < 5 && popup.active(); ++i)
            Step();
        Step();
    };
    closeAndStep(overlay->rankUpdatePopup);
    EXPECT_EQ(paid, std::vector<std::string>{"skater"});
    ASSERT_TRUE(overlay->missionUpdatePopup.active());
    EXPECT_EQ(overlay->missionUpdatePopup.descriptionTxt->text(), "desc m2");
    EXPECT_EQ(overlay->missionUpdatePopup.iconImg->texture(), "Common/MissionIcons/mission_coins.png");

    // One raised while a popup is open comes before the older one; an icon
    // name that leaves its folder is not looked up.
    MissionsSystem::onMissionCompleteNotification.Invoke(Notice("m3", "../../Korvan/missions"));
    closeAndStep(overlay->missionUpdatePopup);
    ASSERT_TRUE(overlay->missionUpdatePopup.active());
    EXPECT_EQ(overlay->missionUpdatePopup.descriptionTxt->text(), "desc m3");
    EXPECT_EQ(overlay->missionUpdatePopup.iconImg->texture(), "Common/MissionIcons/mission_coins.png");
    closeAndStep(overlay->missionUpdatePopup);
    EXPECT_EQ(overlay->missionUpdatePopup.descriptionTxt->text(), "desc m1");
    EXPECT_EQ(done, 0);
    closeAndStep(overlay->missionUpdatePopup);

    // Nothing left: the overlay hides itself, stops listening and hands back.
    EXPECT_EQ(paid, (std::vector<std::string>{"skater", "m2", "m3", "m1"}));
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(MissionsSystem::onMissionCompleteNotification.Empty());
    EXPECT_TRUE(MissionsSystem::onRankUpNotification.Empty());
}

TEST_F(MissionUpdates, ARunWithoutNoticesHandsBackAtOnceAndStackedOnesWaitForTheNextShow)
{
    engine::GameObject* go = CopyLayout("MissionUpdates", nullptr);
    auto* overlay = go->GetComponent<MissionUpdatesScreen>();
    int done = 0;
    overlay->Show([&] { ++done; });
    Step();
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(done, 1);

    // Hidden from outside with two stacked: they stay for the next show.
    overlay->Show(nullptr);
    MissionsSystem::onMissionCompleteNotification.Invoke(Notice("a", "mission_run"));
    MissionsSystem::onMissionCompleteNotification.Invoke(Notice("b", "mission_run"));
    go->SetActive(false);
    EXPECT_EQ(overlay->missionUpdates.size(), 2u);
    overlay->Show([&] { ++done; });
    Step();
    ASSERT_TRUE(overlay->missionUpdatePopup.active());
    EXPECT_EQ(overlay->missionUpdatePopup.descriptionTxt->text(), "desc b");

    // The scene ends under them: the open one is paid as its popup goes, the
    // stacked one goes back to the engine for the next game over, unpaid.
    MissionsSystem::pendingMissionCompletes.clear();
    engine::Object::Destroy(go);
    Step();
    ASSERT_EQ(MissionsSystem::pendingMissionCompletes.size(), 1u);
    EXPECT_EQ(MissionsSystem::pendingMissionCompletes[0]->id(), "a");
    EXPECT_EQ(paid, std::vector<std::string>{"b"});
    MissionsSystem::pendingMissionCompletes.clear();
}

} // namespace
