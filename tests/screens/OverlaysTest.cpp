/*
 * Drives the pause, crash, revive, head-start and HUD screens on objects built in code, with no
 * packaged layout. The fixture's run and ads members record what the screens ask of the game and
 * of the video service, and the tests compare those records, often in exact order. Where a screen
 * reads its parts on being enabled, its object stays inactive until they are in place. Switching
 * an object off and on again stands for showing the screen anew.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "engine/io/Prefs.h"
#include "engine/scene/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "missions/MissionsSystem.h"
#include "screens/CrashScreen.h"
#include "screens/HUDScreen.h"
#include "screens/HeadStartDialog.h"
#include "screens/PauseScreen.h"
#include "screens/ReviveScreen.h"
#include "ScreenTestSupport.h"

namespace {

using korvan::GameData;
using korvan::HeadStartDialog;
using korvan::PauseScreen;
using korvan::ReviveScreen;
using screenstest::ScreensFixture;

class Overlays : public ScreensFixture {
protected:
    // The screen is returned inactive with its countdown text already wired, so the caller decides
    // when it is enabled.
    PauseScreen* MakePause()
    {
        auto* go = engine::GameObject::Create("Pause");
        go->SetActive(false);
        auto* pause = go->AddComponent<PauseScreen>();
        pause->countdownTxt = MakeText("Countdown", go->transform());
        return pause;
    }
    // Frames until the countdown text shows something else, at most max.
    std::vector<std::string> CountdownNumbers(PauseScreen* pause, int frames)
    {
        std::vector<std::string> seen;
        // Stops early once the screen has hidden itself. The text is read after each step, so
        // whatever it shows on the closing frame is recorded too.
        for (int i = 0; i < frames && pause->gameObject()->activeSelf(); ++i) {
            Step();
            const std::string& t = pause->countdownTxt->text();
            // Repeats in a row are dropped: frames showing 3, 3, 2, 2, 1 give 3, 2, 1.
            if (seen.empty() || seen.back() != t)
                seen.push_back(t);
        }
        return seen;
    }
};

TEST_F(Overlays, ResumeCountsThreeTwoOneOverRealTime)
{
    auto* pause = MakePause();
    pause->gameObject()->SetActive(true);
    EXPECT_FALSE(pause->countdownTxt->gameObject()->activeSelf());
    pause->Resume();
    EXPECT_TRUE(pause->countdownTxt->gameObject()->activeSelf());
    std::vector<std::string> seen = CountdownNumbers(pause, 200);
    // At least three rather than exactly three, because another text may appear before the screen
    // closes; it also guards the indexing below.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], "3");
    EXPECT_EQ(seen[1], "2");
    EXPECT_EQ(seen[2], "1");
    EXPECT_FALSE(pause->gameObject()->activeSelf());
    EXPECT_EQ(run.Count("Sound CountBeep"), 4) << "3, 2, 1 and the last number";
    EXPECT_EQ(run.Count("Pause(false)"), 1);
}

TEST_F(Overlays, BackDuringTheCountdownDoesNotRestartIt)
{
    auto* pause = MakePause();
    pause->gameObject()->SetActive(true);
    pause->Resume();
    // Time has to move on before the key press, or a restarted countdown could get the same end
    // time and go unnoticed.
    Step(20);
    const float end = pause->resumeTime;
    PressKey(engine::KeyCode::Escape);
    EXPECT_EQ(pause->resumeTime, end);
    Step(120);
    EXPECT_EQ(run.Count("Pause(false)"), 1);
}

TEST_F(Overlays, BackOnThePauseScreenResumes)
{
    auto* pause = MakePause();
    pause->gameObject()->SetActive(true);
    Step();
    PressKey(engine::KeyCode::Escape);
    // BACK starts the countdown just as Resume does; the game itself runs on later, when the count
    // is over.
    EXPECT_TRUE(pause->unpausing);
}

TEST_F(Overlays, ExitEndsTheReplayCancelsTheRoundThenFadesAndRestarts)
{
    auto* pause = MakePause();
    pause->gameObject()->SetActive(true);
    pause->Exit(true);
    // The fade does not run by itself here: its callback is kept in pendingFade, and the test
    // calls it to stand for the fade's end. Until then no restart may be recorded.
    ASSERT_TRUE(run.pendingFade);
    EXPECT_EQ(run.calls, (std::vector<std::string>{"NotifyOnGameEnd", "DiscardReplay", "FadeOut(0.2)"}));
    run.pendingFade();
    EXPECT_EQ(run.calls.back(), "Restart(run,ad,newSeed)");
    pause->Exit(false); // a second press while fading does nothing
    EXPECT_EQ(run.Count("NotifyOnGameEnd"), 1);

    run.calls.clear();
    // Enabling the screen again makes Exit work once more. The argument picks the destination:
    // true restarts into a run, false goes home.
    pause->gameObject()->SetActive(false);
    pause->gameObject()->SetActive(true);
    pause->Exit(false);
    run.pendingFade();
    EXPECT_EQ(run.calls.back(), "Restart(home,ad,newSeed)");
}

TEST_F(Overlays, CrashSkipIsClearedWithEachCrash)
{
    auto* go = engine::GameObject::Create("Crash");
    auto* crash = go->AddComponent<korvan::CrashScreen>();
    crash->OnClick_Skip();
    EXPECT_TRUE(crash->skipped);
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_FALSE(crash->skipped);
}

// The rule is a static function of plain values, so it needs no fixture. The run must be far
// enough, by either distance test, and there must be a key or a video to pay with; an earlier
// revive or the first section rules it out whatever the distance. For example, 600 of a best 1000
// passes because it is over 500, while 900 of 3000 is under both 1000 and 1500.
TEST(ReviveRule, Cases)
{
    struct Case {
        int revives;
        bool startSection;
        float distance, best;
        bool video;
        int keys;
        bool eligible;
    } cases[] = {
        {0, false, 1200, 3000, false, 1, true},  // over 1000 m
        {0, false, 600, 1000, false, 1, true},   // over half the best
        {0, false, 900, 3000, true, 5, false},   // neither
        {0, false, 500, 1000, true, 5, false},   // exactly half is not more
        {0, true, 5000, 100, true, 5, false},    // first section
        {1, false, 5000, 100, true, 5, false},   // already offered this run
        {0, false, 5000, 100, false, 0, false},  // nothing to pay with
        {0, false, 5000, 100, true, 0, true},    // a video pays
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReviveScreen::IsReviveEligible(c.revives, c.startSection, c.distance, c.best, c.video, c.keys),
                  c.eligible)
            << c.distance << " of best " << c.best;
    }
}

TEST_F(Overlays, ReviveOfferShowsTheOptionThePlayerCanPay)
{
    auto* go = engine::GameObject::Create("Revive");
    go->SetActive(false);
    auto* revive = go->AddComponent<ReviveScreen>();
    revive->keyTallyTxt = MakeText("keys", go->transform());
    revive->useKeyOffer = engine::GameObject::Create("useKey", go->transform());
    revive->watchAdOffer = engine::GameObject::Create("watchAd", go->transform());
    go->SetActive(true);
    // With no key in hand the video is offered and the tally turns red.
    EXPECT_FALSE(revive->useKeyOffer->activeSelf());
    EXPECT_TRUE(revive->watchAdOffer->activeSelf());
    EXPECT_EQ(revive->keyTallyTxt->color().r, 1.0f);
    EXPECT_EQ(revive->keyTallyTxt->color().g, 0.0f);

    GameData::AddPresentKeys(1);
    // The offer is chosen when the screen is enabled, so the new key counts after it has been off
    // and on.
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_TRUE(revive->useKeyOffer->activeSelf());
    EXPECT_FALSE(revive->watchAdOffer->activeSelf());
    EXPECT_EQ(revive->keyTallyTxt->color().g, 1.0f);
}

TEST_F(Overlays, RushQuartersTheWaitOncePerTap)
{
    ReviveScreen revive;
    // Taps before an update do not add up: two of them turn 4 into 1, not 0.25. The update uses
    // the tap up, so the next one leaves 1 as it is until RushTime is called again.
    revive.RushTime();
    revive.RushTime();
    EXPECT_FLOAT_EQ(revive.UpdateWaitTime(4.0f), 1.0f);
    EXPECT_FLOAT_EQ(revive.UpdateWaitTime(1.0f), 1.0f);
    revive.RushTime();
    EXPECT_FLOAT_EQ(revive.UpdateWaitTime(1.0f), 0.25f);
}

TEST_F(Overlays, ReviveThroughAVideoGrantsAndSpendsTheKey)
{
    auto* revive = engine::GameObject::Create("Revive")->AddComponent<ReviveScreen>();
    const int keys = GameData::GetTotalKeyCount();
    revive->ResolveDialog(2);
    // The total is unchanged because the video's key is granted and then spent on the revive.
    EXPECT_EQ(GameData::GetTotalKeyCount(), keys);
    EXPECT_EQ(ads.shown, (std::vector<std::string>{"GetKey/Key/1"}));
    EXPECT_EQ(run.calls, (std::vector<std::string>{"MuteGame", "Revive", "RefreshKeys", "UnmuteGame"}));

    run.calls.clear();
    // A video that ends without a reward skips the revive, and the sound must still come back on.
    ads.rewardAmount = 0;
    revive->ResolveDialog(2);
    EXPECT_EQ(run.calls, (std::vector<std::string>{"MuteGame", "SkipRevive", "UnmuteGame"}));
}

TEST_F(Overlays, HeadStartWalksEveryOptionBeforeReshuffling)
{
    // The shuffled order and the position in it are static, shared by every dialog, so they are
    // cleared both before and after the test.
    HeadStartDialog::indices.clear();
    HeadStartDialog::headStartIndex = 0;
    auto* go = engine::GameObject::Create("HeadStart");
    go->SetActive(false);
    auto* dialog = go->AddComponent<HeadStartDialog>();
    dialog->headStarts = {{"Magnet", "powerup.magnet", ""}, {"Boost", "powerup.boost", ""},
                          {"Shield", "powerup.shield", ""}};
    go->SetActive(true);
    // Enabling the dialog already makes the first pick, so two calls of Show complete the pass of
    // three. The order is shuffled, so the picks are compared without regard to it.
    std::multiset<std::string> firstPass{dialog->headStart.ID};
    int closes = 0;
    for (int i = 0; i < 2; ++i) {
        dialog->Show([&closes] { ++closes; });
        firstPass.insert(dialog->headStart.ID);
    }
    EXPECT_EQ(firstPass, (std::multiset<std::string>{"Boost", "Magnet", "Shield"}));
    // After the third pick the position has wrapped round to the start.
    EXPECT_EQ(HeadStartDialog::headStartIndex, 0);

    GameData::AddPresentKeys(2);
    dialog->Show([&closes] { ++closes; });
    dialog->ResolveDialog(1);
    // Paying with a key stores the chosen ID in the prefs and takes the total from 2 to 1. The
    // callbacks of the two earlier shows were replaced without being called, so closes is 1.
    EXPECT_EQ(engine::Prefs::GetString(HeadStartDialog::SETTING), dialog->headStart.ID);
    EXPECT_EQ(GameData::GetTotalKeyCount(), 1);
    EXPECT_EQ(closes, 1);
    // A result that is no known option neither closes the dialog nor costs anything.
    dialog->ResolveDialog(7);
    EXPECT_EQ(closes, 1);
    // A reward that is not a key still closes the dialog, and the one key left is not touched.
    ads.rewardName = "Coins";
    dialog->ResolveDialog(2);
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(GameData::GetTotalKeyCount(), 1);
    HeadStartDialog::indices.clear();
    HeadStartDialog::headStartIndex = 0;
}

// The lift is the offset less the distance, and at least 10: 50 - 60 would be -10 and becomes 10,
// 50 - 20 gives 30, and 50 - 0 gives the full 50.
TEST(HudGhostMarker, LiftIsClampedBetweenTenAndTheOffset)
{
    EXPECT_FLOAT_EQ(korvan::HUDScreen::GhostMarkerLift(60.0f, 50.0f), 10.0f);
    EXPECT_FLOAT_EQ(korvan::HUDScreen::GhostMarkerLift(20.0f, 50.0f), 30.0f);
    EXPECT_FLOAT_EQ(korvan::HUDScreen::GhostMarkerLift(0.0f, 50.0f), 50.0f);
}

// The race's hook drives the marker each frame: at the head's screen point
// lifted by the distance's share, also on a HUD that safe-area margins have
// moved off the canvas's middle; gone when the hook answers nothing.
TEST_F(Overlays, HudMarksTheRacedGhostThroughItsHookOnAnInsetHud)
{
    engine::Screen::SetSize(1000, 800);
    auto* canvasObject = engine::GameObject::Create("Canvas");
    canvasObject->AddComponent<engine::RectTransform>();
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    auto* hudObject = engine::GameObject::Create("HUD", canvasObject->transform());
    hudObject->SetActive(false);
    auto* hudRect = hudObject->AddComponent<engine::RectTransform>();
    hudRect->SetAnchorMin({0.0f, 0.0f});
    hudRect->SetAnchorMax({1.0f, 1.0f});
    // The HUD is 120 narrower than the canvas and its middle sits 60 to the right. A marker placed
    // as if the two middles were the same would miss by 60, far more than the tolerance of 0.5.
    hudRect->SetSizeDelta({-120.0f, 0.0f});
    hudRect->SetAnchoredPosition({60.0f, 0.0f}); // a cut-out's margin on the left
    auto* marker = engine::GameObject::Create("GhostMarker", hudObject->transform());
    auto* markerRect = marker->AddComponent<engine::RectTransform>();
    markerRect->SetAnchorMin({0.5f, 0.5f});
    markerRect->SetAnchorMax({0.5f, 0.5f});
    MakeText("Text", marker->transform());
    auto* hud = hudObject->AddComponent<korvan::HUDScreen>();
    hudObject->SetActive(true);
    (void)canvas;

    std::optional<korvan::HUDScreen::GhostView> view;
    // The hook captures view by reference, so changing the local changes what the HUD gets on the
    // next frame.
    korvan::HUDScreen::ghostRace.Set([&view] { return view; });
    korvan::HUDScreen::GhostView v;
    v.player = {0.0f, 0.0f, 10.0f};
    v.ghostHead = {0.0f, 0.0f, 30.0f};
    v.viewportPoint = {0.25f, 0.5f, 12.0f};
    view = v;
    Step();
    ASSERT_TRUE(marker->activeSelf());
    // Opposite corners are averaged to get the marker's centre. Across, 0.25 of 1000 is 250; up,
    // 0.5 of 800 is 400, and a ghost at 30 with the player at 10 adds 50 - 20 = 30.
    const auto c = markerRect->GetWorldCorners();
    EXPECT_NEAR((c[0].x + c[2].x) * 0.5f, 250.0f, 0.5f) << "a quarter across the screen";
    EXPECT_NEAR((c[0].y + c[2].y) * 0.5f, 400.0f + 30.0f, 0.5f) << "20 ahead: lifted by 30";
    EXPECT_EQ(hud->ghostMarkerText->text(), "20");
    view.reset();
    Step();
    EXPECT_FALSE(marker->activeSelf()) << "no ghost this frame";
    // The hook refers to a local of this test, so it must not outlive it.
    korvan::HUDScreen::ghostRace.Clear();
    engine::Screen::Reset();
}

TEST_F(Overlays, HudFindsItsPartsAndPausesOnBack)
{
    auto* hudObject = engine::GameObject::Create("HUD");
    hudObject->SetActive(false);
    hudObject->AddComponent<engine::RectTransform>();
    auto* marker = engine::GameObject::Create("GhostMarker", hudObject->transform());
    marker->AddComponent<engine::RectTransform>();
    auto* markerText = MakeText("Text", marker->transform());
    // The HUD looks its parts up by name and place, so the tree must match: Icons under
    // CrashEffect, with one child for each effect name. It is all built before the HUD is enabled.
    auto* icons = engine::GameObject::Create("Icons", engine::GameObject::Create("CrashEffect", hudObject->transform())->transform());
    for (const char* name : korvan::HUDScreen::CRASH_EFFECT_NAMES)
        engine::GameObject::Create(name, icons->transform());
    auto* pause = MakePause();
    auto* hud = hudObject->AddComponent<korvan::HUDScreen>();
    hud->pauseScreen = pause;
    hudObject->SetActive(true);

    EXPECT_FALSE(marker->activeSelf());
    // Here the marker logic is called directly: 20 apart at screen height 100 gives the text "20"
    // and a height of 100 + 30 = 130.
    hud->GhostMarkerLogic({0, 0, 20}, {0, 0, 0}, {100, 100});
    EXPECT_TRUE(marker->activeSelf());
    EXPECT_EQ(markerText->text(), "20");
    EXPECT_FLOAT_EQ(marker->GetComponent<engine::RectTransform>()->anchoredPosition().y, 130.0f);
    hud->GhostMarkerLogic({0, 0, 5}, {0, 0, 5}, {100, 100});
    EXPECT_FALSE(marker->activeSelf()) << "level with the player";

    // An index shows that icon and hides the others; -1 hides the one that was showing.
    hud->UpdateCrashEffectDisplay(2);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(hud->crashEffectObjs[i]->activeSelf(), i == 2);
    hud->UpdateCrashEffectDisplay(-1);
    EXPECT_FALSE(hud->crashEffectObjs[2]->activeSelf());

    PressKey(engine::KeyCode::Escape);
    EXPECT_TRUE(pause->gameObject()->activeSelf());
    EXPECT_EQ(run.Count("Pause(true)"), 1);
    // The calls are cleared so that the count below covers the second key press alone.
    run.calls.clear();
    Step(); // the pause screen is open: BACK resumes it, not a second pause
    PressKey(engine::KeyCode::Escape);
    EXPECT_EQ(run.Count("Pause(true)"), 0);
}

} // namespace
