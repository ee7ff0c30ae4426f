/*
 * Runs the game-over screen against a fake set of services and checks what it calls, shows and
 * saves. The fixture installs the fake, builds the node tree by hand and leaves it inactive; a
 * test sets its conditions, activates the screen and steps a frame. After a played run the setup
 * then waits for the mission overlay, which a test closes by calling missionDone. Dialog answers,
 * store answers, sign-ins and fades are likewise held until the test fires them. Calls go into one
 * shared log, so tests can compare whole sequences, often clearing the log first to look at a
 * single stage.
 */
#include <gtest/gtest.h>

#include "engine/ui/Text.h"
#include "screens/GameOverScreen.h"
#include "screens/GameOverServices.h"
#include "screens/HeadStartDialog.h"
#include "screens/UICoins.h"
#include "ScreenTestSupport.h"
#include "ui/Translation.h"
#include "world/CoinBlinger.h"

namespace {

using korvan::GameData;
using korvan::GameOverScreen;
using korvan::Translation;

// The game-over neighbours, writing their calls into the run's log so the
// order across both shows.
class RecordingGameOver : public korvan::GameOverServices {
public:
    // The log is held by reference, so its owner must outlive this object.
    explicit RecordingGameOver(std::vector<std::string>& log) : calls(log) {}
    std::vector<std::string>& calls;
    bool playing = false, challenging = false, signedIn = false, downloaded = false, shield = false;
    bool granted = false;
    // Distances in metres. An empty ghost means there is no ghost replay to race, which is the
    // default here.
    std::optional<float> current = 800.0f, ghost;
    std::string ghostName = "Ghost";
    float startingBest = 0.0f;
    // Both callbacks are stored rather than called, so a test picks the moment of the answer and
    // can also leave it out or send it late.
    std::function<void()> missionDone;
    std::function<void(std::optional<std::string>)> productAnswer;

    bool PlayingReplay() const override { return playing; }
    bool ChallengingReplay() const override { return challenging; }
    std::optional<float> CurrentReplayDistance() const override { return current; }
    std::optional<float> GhostReplayDistance() const override { return ghost; }
    std::string GhostReplayName() const override { return ghostName; }
    bool CurrentReplayWasDownloaded() const override { return downloaded; }
    void ChallengeThisReplayNext(bool g) override { calls.push_back(g ? "Challenge(ghost)" : "Challenge(current)"); }
    void ViewThisReplayNext() override { calls.push_back("ViewReplay"); }
    void ShowMissionUpdates(std::function<void()> done) override
    {
        calls.push_back("MissionUpdates.Show");
        missionDone = std::move(done);
    }
    void EndRound() override { calls.push_back("EndRound"); }
    float startingBestDistance() const override { return startingBest; }
    bool boardHasShield() const override { return shield; }
    void SetRestartedLevel(bool r) override { calls.push_back(r ? "RestartedLevel" : "FromHome"); }
    std::string themeName() const override { return "Summer"; }
    bool UserSignedIn() const override { return signedIn; }
    bool UserSignInComplete() const override { return true; }
    void SignIn() override { calls.push_back("SignIn"); }
    engine::Event<bool> signedInEvent;
    // The returned function is the only way to unsubscribe this listener, as it carries the token.
    // It also captures this object, so it must not be called after the services are gone.
    std::function<void()> SubscribeSignedIn(std::function<void(bool)> listener) override
    {
        const engine::EventToken token = signedInEvent.Subscribe(std::move(listener));
        return [this, token] { signedInEvent.Unsubscribe(token); };
    }
    void ReportScore(const std::string& board, int64_t score) override
    {
        // The score is logged as the integer received: a run of 1500.4 m is expected as 1500400,
        // so thousandths of a metre.
        calls.push_back("ReportScore " + board + " " + std::to_string(score));
    }
    void ShowLeaderboard(const std::string& board) override { calls.push_back("ShowLeaderboard " + board); }
    void LogEvent(const std::string& name, const std::string& params) override
    {
        calls.push_back("Event " + name + " " + params);
    }
    void GetStoreProduct(const std::string& product, std::function<void(std::optional<std::string>)> answer) override
    {
        calls.push_back("GetStoreProduct " + product);
        productAnswer = std::move(answer);
    }
    void RequestProductPayment(const std::string& product) override { calls.push_back("Pay " + product); }
    // Answers the same for any product; tests flip the flag to play the moment the grant is
    // stored.
    bool ProductGranted(const std::string&) const override { return granted; }
    int GetRewardAmount(const std::string&, int amount) const override { return amount; }
};

class GameOver : public screenstest::ScreensFixture {
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        // Installed before any test body runs, so that a screen finds the fake as soon as it is
        // activated.
        korvan::GameOverServices::current = &services;
    }
    void TearDown() override
    {
        // The services are a member of the fixture and die with it, so the static pointer is
        // cleared first; otherwise it would dangle into the next test.
        korvan::GameOverServices::current = nullptr;
        ScreensFixture::TearDown();
    }

    // The screen's node tree as its scene carries it.
    GameOverScreen* MakeScreen()
    {
        auto* go = engine::GameObject::Create("GameOver");
        // Stays inactive while the tree is built, so a test can still add nodes and set the
        // services before the screen starts.
        go->SetActive(false);
        auto* main = engine::GameObject::Create("Main", go->transform());
        main->SetActive(false);
        // Both panels share one shape, reached by paths such as Main/Coins/BG/Value; the names
        // must match those the tests and the screen look up.
        for (const char* panel : {"Distance", "Coins"}) {
            auto* p = engine::GameObject::Create(panel, main->transform());
            auto* bg = engine::GameObject::Create("BG", p->transform());
            MakeText("Value", bg->transform());
            MakeText("Note", p->transform());
        }
        auto* anim = engine::GameObject::Create("Anim", main->transform()->Find("Distance"));
        // Starts hidden, so finding it active later proves that the screen turned it on for a new
        // best.
        anim->SetActive(false);
        MakeText("Text", engine::GameObject::Create("Coin", anim->transform())->transform());
        auto* screen = go->AddComponent<GameOverScreen>();
        // Replaces the real dialog: the question and its two options are logged and the result
        // callback is kept. Tests answer with an option index, 0 being the first. Fewer than two
        // options would throw from at().
        screen->showYesNo = [this](const std::string& message, const std::vector<std::string>& options,
                                   std::function<void(int)> result) {
            run.calls.push_back("YesNo " + message + " [" + options.at(0) + "|" + options.at(1) + "]");
            dialogResult = std::move(result);
        };
        screen->setupBanners = [this] { run.calls.push_back("SetupBanners"); };
        screen->setRemoveAdsBannerText = [this](const std::string& t) { bannerText = t; };
        return screen;
    }

    std::string TextOf(GameOverScreen* s, const char* path)
    {
        // The path must lead to a node with a Text; neither lookup is checked for null.
        return s->transform()->Find(path)->gameObject()->GetComponent<engine::Text>()->text();
    }

    // Sets the session's counters as a finished run would leave them. Call it before the screen is
    // activated, because the screen reads them during its setup and has cleared the distance
    // afterwards.
    void PlayedRun(float distance, int coins, int stunt)
    {
        GameData::travelledDistance = distance;
        GameData::coinsCollected = coins;
        GameData::trickCoinsCollected = stunt;
    }

    // Bound to the same log the other fakes write to, which is what makes the order across them
    // comparable.
    RecordingGameOver services{run.calls};
    std::function<void(int)> dialogResult;
    std::string bannerText;
};

// A new best by a signed-in player: 1500.4 m against a starting best of 1000 m, with 37 coins, one
// of them reported as a stunt coin. This touches each step of the setup for a played run.
TEST_F(GameOver, PlayedRunSetupRunsInItsOrder)
{
    services.signedIn = true;
    services.startingBest = 1000.0f;
    PlayedRun(1500.4f, 37, 1);
    auto* screen = MakeScreen();
    screen->gameObject()->SetActive(true);
    Step();
    // The first frame: the overlay, then the round's end; setup waits.
    EXPECT_EQ(run.calls, (std::vector<std::string>{"NotifyOnGameEnd", "MissionUpdates.Show", "EndRound"}));
    EXPECT_TRUE(screen->GetComponent<engine::Transform>()); // still there
    ASSERT_TRUE(services.missionDone);
    run.calls.clear();
    // Closing the overlay runs the whole setup inside this call; no further frame is stepped
    // before the checks.
    services.missionDone();
    EXPECT_EQ(run.calls, (std::vector<std::string>{"Event GameOver type=Normal;travelled=1500;theme=Summer",
                                                   "ReportScore distance 1500400", "SetupBanners"}));
    EXPECT_EQ(TextOf(screen, "Main/Coins/BG/Value"), "+37");
    EXPECT_EQ(TextOf(screen, "Main/Coins/Note"), Translation::Format("gameoverscreen.stuntcoin", {1}));
    EXPECT_EQ(TextOf(screen, "Main/Distance/BG/Value"), "1500m");
    EXPECT_EQ(TextOf(screen, "Main/Distance/Note"), Translation::Format("gameoverscreen.best", {"1500m"}));
    EXPECT_TRUE(screen->newBestDistanceAnim->activeSelf());
    EXPECT_EQ(TextOf(screen, "Main/Distance/Anim/Coin/Text"), "50");
    // 37 coins from the run plus the 50 bonus give 87. A second saving of the run or a repeated
    // bonus would show up here.
    EXPECT_EQ(GameData::GetTotalCoinCount(), 37 + 50) << "run coins saved, best bonus added once";
    EXPECT_FALSE(GameData::GetFlag(GameData::GameFlag::CompletedEasySections));
    // The report above still carried the full distance, so the counter has to be read before it is
    // reset.
    EXPECT_EQ(GameData::travelledDistance, 0.0f) << "session stats reset";
    EXPECT_TRUE(screen->mainRoot->activeSelf());
}

// Pins the edges of two rules: the 50 coin bonus needs an earlier best that is strictly beaten,
// and the long-run flag needs more than 2000 m.
TEST_F(GameOver, BestBonusAndLongRunFlagCases)
{
    struct Case {
        float startBest, distance;
        bool bonus, easyDone;
        // Only emptiness is compared: "" expects no note and "x" stands for some text, whatever it
        // says.
        const char* note;
    } cases[] = {
        {0.0f, 2500.0f, false, true, ""},   // first run ever: no note, no bonus
        {2500.0f, 2500.0f, false, true, "x"}, // equal to the best: nothing
        {1000.0f, 2000.0f, true, false, "x"}, // exactly 2000 m: no flag
    };
    for (const auto& c : cases) {
        // Fresh player data for each case; otherwise coins and the flag from the case before would
        // carry over and spoil the checks.
        GameData::current = std::make_unique<GameData>();
        GameData::current->travelledDistanceMax = c.startBest;
        // The best is given both in the player data and through the services, and the two must
        // agree for the case to make sense.
        services.startingBest = c.startBest;
        PlayedRun(c.distance, 0, 2);
        auto* screen = MakeScreen();
        screen->gameObject()->SetActive(true);
        Step();
        services.missionDone();
        // The run itself brought no coins, so the total is the bonus alone: 50 or 0.
        EXPECT_EQ(GameData::GetTotalCoinCount(), c.bonus ? 50 : 0) << c.distance;
        EXPECT_EQ(GameData::GetFlag(GameData::GameFlag::CompletedEasySections), c.easyDone) << c.distance;
        EXPECT_EQ(TextOf(screen, "Main/Distance/Note").empty(), std::string(c.note).empty()) << c.startBest;
        // Two stunt coins use the plural text, while the single coin in the test above uses a key
        // of its own.
        EXPECT_EQ(TextOf(screen, "Main/Coins/Note"), Translation::Format("gameoverscreen.stuntcoins", {2}));
        // Clears up before the next case: the screen is destroyed, the wait on the coin display is
        // released and a frame is run.
        engine::Object::Destroy(screen->gameObject());
        korvan::UICoins::ReleaseWaitForBling();
        Step();
    }
}

// A sign-in that completes while the results are up posts the run's
// distance once (the session's counter is already cleared by then) and
// turns the leaderboard button's face; the screen stops listening when
// hidden.
TEST_F(GameOver, ASignInWhileTheResultsAreUpReportsTheRunOnce)
{
    PlayedRun(1200.5f, 3, 0);
    auto* screen = MakeScreen();
    auto* main = screen->transform()->Find("Main");
    // The button and its two faces are not part of the common tree, so they are added here, before
    // activation, for the screen to find.
    auto* board = engine::GameObject::Create("Leaderboard", main);
    auto* bg = engine::GameObject::Create("BG", board->transform());
    auto* face = engine::GameObject::Create("Leaderboards2", bg->transform());
    auto* signInFace = engine::GameObject::Create("SignIn", bg->transform());
    screen->gameObject()->SetActive(true);
    Step();
    services.missionDone();
    EXPECT_EQ(run.Count("ReportScore distance 1200500"), 0) << "not signed in yet";
    EXPECT_FALSE(face->activeSelf());
    EXPECT_TRUE(signInFace->activeSelf());
    ASSERT_EQ(services.signedInEvent.ListenerCount(), 1u);

    services.signedIn = true;
    services.signedInEvent.Invoke(true);
    // The second event must not post the score again, hence the count of exactly one below.
    services.signedInEvent.Invoke(true);
    EXPECT_EQ(run.Count("ReportScore distance 1200500"), 1);
    EXPECT_TRUE(face->activeSelf());
    EXPECT_FALSE(signInFace->activeSelf());
    // The faces follow later changes too: a false event brings the sign-in face back.
    services.signedInEvent.Invoke(false);
    EXPECT_FALSE(face->activeSelf());
    EXPECT_TRUE(signInFace->activeSelf());

    screen->gameObject()->SetActive(false);
    EXPECT_EQ(services.signedInEvent.ListenerCount(), 0u);
}

// Watching a replay skips the mission overlay and the round's end, so the setup is complete after
// one frame and missionDone is not needed. The 9 coins in the session counter must not reach the
// player's total.
TEST_F(GameOver, WatchedReplayLeavesThePlayerDataAlone)
{
    services.playing = true;
    services.signedIn = true;
    services.current = 1234.5f;
    PlayedRun(0.0f, 9, 0);
    const int coins = GameData::GetTotalCoinCount();
    auto* screen = MakeScreen();
    screen->gameObject()->SetActive(true);
    Step();
    // A watched run is not the player's: nothing goes to the leaderboard,
    // not even after a later sign-in.
    EXPECT_EQ(run.calls, (std::vector<std::string>{"NotifyOnGameEnd", "Event GameOver type=Replay;theme=Summer",
                                                   "SetupBanners"}));
    // 1234.5 m would be reported as 1234500 if the screen treated the replay as the player's own
    // run.
    services.signedInEvent.Invoke(true);
    EXPECT_EQ(run.Count("ReportScore distance 1234500"), 0);
    EXPECT_FALSE(screen->distancePanel->activeSelf());
    EXPECT_FALSE(screen->coinsPanel->activeSelf());
    EXPECT_EQ(GameData::GetTotalCoinCount(), coins);
}

// The ghost's 900 m beats the run's 800 m, so the rematch question comes up first and the results
// stay hidden behind it.
TEST_F(GameOver, LostGhostRaceAsksBeforeShowingResults)
{
    services.challenging = true;
    services.ghost = 900.0f;
    services.current = 800.0f;
    services.ghostName = "Mira";
    auto* screen = MakeScreen();
    screen->gameObject()->SetActive(true);
    Step();
    services.missionDone();
    EXPECT_FALSE(screen->mainRoot->activeSelf());
    EXPECT_EQ(run.calls.back(), "YesNo " + Translation::Format("ghosts.player.wins", {"Mira"}) + " [" +
                                    Translation::Get("common.restart") + "|" + Translation::Get("common.nothanks") + "]");
    run.calls.clear();
    // Option 0 is restart. It picks the ghost, not the run just made, as the next opponent, drops
    // the current replay and starts the fade.
    dialogResult(0);
    EXPECT_EQ(run.calls, (std::vector<std::string>{"NotifyOnGameEnd", "Challenge(ghost)", "NotifyOnGameEnd",
                                                   "DiscardReplay", "RestartedLevel", "FadeOut(0.2)"}));
    // The level restarts only when the fade has finished, so the test completes the fade by hand.
    run.pendingFade();
    EXPECT_EQ(run.calls.back(), "Restart(run,ad,newSeed)");
}

// Uses one screen for two restarts, both with a key in hand: a shield on the board skips the offer
// and fades at once, and without the shield the dialog opens first.
TEST_F(GameOver, RestartOffersAHeadStartOnlyWithAKeyAndNoShield)
{
    auto* screen = MakeScreen();
    auto* dialogObject = engine::GameObject::Create("HeadStart", screen->transform());
    dialogObject->SetActive(false);
    auto* dialog = dialogObject->AddComponent<korvan::HeadStartDialog>();
    dialog->headStarts = {{"Magnet", "powerup.magnet", ""}};
    screen->gameObject()->SetActive(true);
    Step();
    services.missionDone();
    run.calls.clear();

    GameData::AddPresentKeys(1);
    services.shield = true;
    screen->Restart();
    EXPECT_FALSE(dialogObject->activeSelf());
    EXPECT_EQ(run.Count("FadeOut(0.2)"), 1);

    // Cleared by hand so that the same screen can be asked to restart again.
    screen->leaving = false;
    services.shield = false;
    screen->Restart();
    EXPECT_TRUE(dialogObject->activeSelf());
    // Resolving the dialog carries on with the restart, which raises the fade count from 1 to 2.
    dialog->ResolveDialog(0);
    EXPECT_EQ(run.Count("FadeOut(0.2)"), 2);
    // These are static and would otherwise leak the choice into later tests.
    korvan::HeadStartDialog::indices.clear();
    korvan::HeadStartDialog::headStartIndex = 0;
}

// Escape already down on the first frame must not leave the screen. The key is released for a
// frame so that the later press counts as a new one.
TEST_F(GameOver, BackGoesHomeButNotOnTheFirstFrame)
{
    auto* screen = MakeScreen();
    screen->gameObject()->SetActive(true);
    input.SetKey(engine::KeyCode::Escape, true);
    Step();
    EXPECT_EQ(run.Count("FadeOut(0.2)"), 0);
    input.SetKey(engine::KeyCode::Escape, false);
    Step();
    services.missionDone();
    PressKey(engine::KeyCode::Escape);
    ASSERT_EQ(run.Count("FadeOut(0.2)"), 1);
    run.pendingFade();
    EXPECT_EQ(run.calls.back(), "Restart(home,ad,newSeed)");
}

// Walks the purchase through: price lookup, question, payment, store update, grant. A Purchased
// state alone is not enough; success is shown only once the services report the product as
// granted.
TEST_F(GameOver, RemoveAdsNeverConfirmsBeforeTheGrantIsStored)
{
    auto* screen = MakeScreen();
    screen->gameObject()->SetActive(true);
    Step();
    services.missionDone();
    screen->BuyOutAds();
    EXPECT_EQ(bannerText, Translation::Get("splash.loading"));
    ASSERT_TRUE(services.productAnswer);
    services.productAnswer(std::string("$2.99"));
    ASSERT_TRUE(dialogResult);
    dialogResult(0);
    EXPECT_EQ(run.calls.back(), "Pay korvan.removeads");
    screen->OnTransactionUpdate("korvan.removeads", GameOverScreen::TransactionState::Purchased);
    EXPECT_EQ(bannerText, Translation::Get("iap.purchasing"));
    EXPECT_TRUE(screen->isTransacting);
    // Several frames without a grant must leave the purchase pending, with its text unchanged.
    Step(3);
    EXPECT_EQ(bannerText, Translation::Get("iap.purchasing"));
    services.granted = true;
    Step();
    EXPECT_EQ(bannerText, Translation::Get("iap.purchasesuccessful"));
    EXPECT_FALSE(screen->isTransacting);
}

// At 60 frames a second, 540 frames are 9 seconds and the lookup is still open; 70 more make 610
// frames, about 10.2 seconds, which is past the limit.
TEST_F(GameOver, ProductLookupTimesOutAfterTenSeconds)
{
    auto* screen = MakeScreen();
    screen->gameObject()->SetActive(true);
    Step();
    services.missionDone();
    screen->BuyOutAds();
    Step(60 * 9);
    EXPECT_TRUE(screen->isTransacting);
    Step(70);
    EXPECT_FALSE(screen->isTransacting);
    EXPECT_EQ(bannerText, Translation::Get("iap.transactionfailed"));
    services.productAnswer(std::string("$2.99")); // late: ignored
    // A late price must not open the purchase question after the failure has been shown.
    EXPECT_FALSE(dialogResult);
}

// The ad offers 250 coins but 100 are granted, and the balance, the ad request, the fly-in and the
// banner must all agree on 100.
TEST_F(GameOver, CoinVideoAddsAtMostAHundred)
{
    auto* screen = MakeScreen();
    screen->gameObject()->SetActive(true);
    Step();
    services.missionDone();
    korvan::UICoins::ReleaseWaitForBling();
    // The fly-in and the banner show what is granted, not what was offered.
    auto* blinger = engine::GameObject::Create("CoinFlyIn")->AddComponent<korvan::CoinBlinger>();
    std::string consumed;
    screen->setBannerConsumed = [&consumed](const std::string&, const std::string& text) { consumed = text; };
    ads.rewardName = "Coins";
    ads.rewardAmount = 250;
    const int before = GameData::GetTotalCoinCount();
    screen->ShowEarnCoinsAd();
    // Checked without stepping a frame, so the reward has to arrive within the call above.
    EXPECT_EQ(GameData::GetTotalCoinCount(), before + 100);
    EXPECT_EQ(ads.shown.back(), "EarnCoinsVideo/Coins/100");
    ASSERT_EQ(blinger->activeBlings.size(), 1u);
    EXPECT_EQ(blinger->activeBlings.begin()->second.value, 100);
    EXPECT_EQ(consumed, Translation::Format("gameoverscreen.adreward", {100}));
    korvan::UICoins::ReleaseWaitForBling();
    // The game is muted for the video and unmuted again, exactly once each; a missing partner
    // would leave the sound in the wrong state.
    EXPECT_EQ(run.Count("MuteGame"), 1);
    EXPECT_EQ(run.Count("UnmuteGame"), 1);
    // An ad that ends without a reward must not add a key.
    ads.rewardName = "NoReward";
    ads.rewardAmount = 0;
    screen->ShowEarnKeysAd();
    EXPECT_EQ(GameData::GetTotalKeyCount(), 0);
}

} // namespace
