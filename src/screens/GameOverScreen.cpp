/*
 * Shows the results of a run or a watched replay and offers what comes next: restarting, racing
 * the ghost, watching or sharing the replay, missions, purchases and rewarded videos. The first
 * Update ends the round and leads to Setup, which books the session's results before it clears the
 * counters. Store, video and share replies can come late, so their callbacks hold a Ref and test
 * it before they touch the screen. Open dialogs set yesNoOpen, which blocks the back button, and
 * leaving goes through End, which acts once.
 */
#include "screens/GameOverScreen.h"
#include "screens/LayoutLookup.h"

#include "engine/scene/ComponentRegistry.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/GameData.h"
#include "core/SessionTally.h"
#include "online/Analytics.h"
#include "online/XPromo.h"
#include "platform/OsBridge.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "screens/AdService.h"
#include "screens/BannerSystem.h"
#include "screens/FrontScreen.h"
#include "screens/ReplayShareExchange.h"
#include "screens/SocialScreen.h"
#include "screens/GameOverServices.h"
#include "screens/HeadStartDialog.h"
#include "screens/MissionScreen.h"
#include "screens/ScreenServices.h"
#include "screens/UICoins.h"
#include "ui/DynamicDialog.h"
#include "ui/PopupDialog.h"
#include "ui/Gamepad.h"
#include "ui/ScreenManagerMain.h"
#include "ui/Translation.h"
#include "world/CoinBlinger.h"

namespace korvan {

namespace {
constexpr auto& Node = LayoutLookup::Node;
constexpr auto& TextAt = LayoutLookup::TextAt;
constexpr auto& Wire = LayoutLookup::Wire;

const bool GameOverScreenRegistered = (engine::ComponentRegistry::Register<GameOverScreen>("GameOverScreen"), true);
}

namespace {

std::string Metres(float metres)
{
    return Translation::FormatText("{0:0m}", {static_cast<double>(metres)});
}

} // namespace

// Looks up the layout's nodes by path and fills in the callbacks that are still empty. A callback
// installed before Awake stays in force, because the assignments below test for one first.
void GameOverScreen::Awake()
{
    engine::Transform* main = transform()->Find("Main");
    mainRoot = main ? main->gameObject() : nullptr;
    newBestDistanceAnim = Node(main, "Distance/Anim");
    newBestCoinText = TextAt(main, "Distance/Anim/Coin/Text");
    distancePanel = Node(main, "Distance");
    coinsPanel = Node(main, "Coins");
    distanceValue = TextAt(main, "Distance/BG/Value");
    distanceNote = TextAt(main, "Distance/Note");
    coinsValue = TextAt(main, "Coins/BG/Value");
    coinsNote = TextAt(main, "Coins/Note");
    shareReplayBtnObj = Node(main, "Tabs/ShareReplay");
    gpgLeaderboardImgObj = Node(main, "Leaderboard/BG/Leaderboards2");
    gpgSignInImgObj = Node(main, "Leaderboard/BG/SignIn");
    if (!headStartDialog)
        headStartDialog = gameObject()->GetComponentInChildren<HeadStartDialog>(true);

    Wire(main, "Tabs/Restart", [this] { Restart(); });
    Wire(main, "Tabs/RaceGhost", [this] { RaceGhost(); });
    Wire(main, "Tabs/Home", [this] { End(true, std::vector<int>{static_cast<int>(ScreenManagerMain::Screen::Home), 1}); });
    Wire(main, "Tabs/Me", [this] { End(true, std::vector<int>{static_cast<int>(ScreenManagerMain::Screen::Me)}); });
    Wire(main, "WatchReplay", [this] { WatchReplay(); });
    Wire(main, "Leaderboard", [this] { Leaderboard(); });
    Wire(main, "Missions", [this] { OpenMissionScreen(); });
    Wire(main, "Tabs/ShareReplay", [this] { ShowShareMenu(); });
    if (engine::Transform* menu = main ? main->Find("ShareMenu") : nullptr) {
        shareMenu = ShareMenu(menu);
        // The options close the menu with their codes.
        for (auto [path, code] : {std::pair<const char*, int>{"Dialog/Options/Close", 0}, {"Dialog/Options/ShareReplay", 1},
                                  {"Dialog/Options/ReplayKit", 2}}) {
            // The handler copies the popup pointer and the code, since both loop variables end
            // with their iteration. The form code = code is needed because C++17 does not let a
            // lambda capture a structured binding by plain name.
            PopupDialog* popup = shareMenu.popup;
            Wire(menu, path, [popup, code = code] {
                if (popup)
                    popup->DismissWithResult(code);
            });
        }
    }
    if (engine::GameObject* banners = Node(main, "BannerSystem"))
        bannerSystem = banners->GetComponent<BannerSystem>();
    if (bannerSystem) {
        // The banner system's faces for what the screen's offers report.
        if (!setupBanners)
            setupBanners = [this] { SetupBanners(); };
        // The handlers below test bannerSystem again because they run later, when it may no longer
        // be there.
        if (!setBannersActive)
            setBannersActive = [this](bool on) {
                if (bannerSystem)
                    bannerSystem->SetActive(on);
            };
        if (!setRemoveAdsBannerText)
            setRemoveAdsBannerText = [this](const std::string& text) {
                if (auto* b = bannerSystem ? bannerSystem->Find("RemoveAds") : nullptr)
                    b->SetFillState(std::nullopt, text);
            };
        if (!showRemoveAdsBanner)
            showRemoveAdsBanner = [this] {
                if (auto* b = bannerSystem ? bannerSystem->Find("RemoveAds") : nullptr)
                    b->SetVisibleState(true);
            };
        if (!setBannerConsumed)
            setBannerConsumed = [this](const std::string& id, const std::string& text) {
                if (auto* b = bannerSystem ? bannerSystem->Find(id) : nullptr)
                    b->SetFillState(std::nullopt, text);
                // The reward has been added to the balance by now, so the wheel's note about
                // missing coins is worked out again.
                if (id == "EarnCoins")
                    EvaluatePrizeWheelBanner(false);
            };
        if (!bannerNotEarned)
            bannerNotEarned = [this](const std::string& id) {
                auto* b = bannerSystem ? bannerSystem->Find(id) : nullptr;
                if (!b)
                    return;
                // A banner that can still be used flashes as a sign that nothing was earned. One
                // that has lost its eligibility is removed, and the controller navigation is
                // rebuilt so that it does not lead to the removed button.
                if (b->eligible())
                    b->Flash();
                else {
                    bannerSystem->RemoveBanner(*b);
                    RefreshBannerNavigation();
                }
            };
    }
    shareFeedbackObj = Node(main, "ShareFeedback");
    shareFeedbackText = TextAt(main, "ShareFeedback/Dialog/Text");

    engine::Transform* yesNo = transform()->Find("YesNoDialog");
    // The dialog may sit under this screen or beside it under the same parent; the screen's own
    // child is preferred.
    if (!yesNo && transform()->parent())
        yesNo = transform()->parent()->Find("YesNoDialog");
    if (!showYesNo) {
        if (engine::Transform* popup = yesNo) {
            // std::function needs a copyable target, so the dialog is held by a shared_ptr inside
            // the lambda and lives as long as showYesNo or a copy of it.
            auto dialog = std::make_shared<DynamicDialog>(popup);
            showYesNo = [dialog](const std::string& message, const std::vector<std::string>& options,
                                 std::function<void(int)> result) { dialog->Show("", message, std::move(result), options); };
        }
    }
}

void GameOverScreen::Enabled()
{
    GameOverServices* services = GameOverServices::current;
    // Both answers are kept from the moment the screen appears. Setup runs later, after the round
    // may have ended, and decides by these values instead of asking the service again.
    wasWatchingReplay = services && services->PlayingReplay();
    wasChallengingReplay = services && services->ChallengingReplay();
    if (ScreenServices::current)
        ScreenServices::current->NotifyOnGameEnd();
}

void GameOverScreen::OnDisable()
{
    // This callback captures the screen directly and not through a Ref, so it has to be removed
    // before the screen can go away.
    if (unsubscribeSignedIn_) {
        unsubscribeSignedIn_();
        unsubscribeSignedIn_ = nullptr;
    }
    if (newBestDistanceAnim)
        newBestDistanceAnim->SetActive(false);
    // The purchase time-out is a task of this object: it stops with it.
    timeoutAt = -1.0f;
    // So are the share tasks; a reply that comes later finds no exchange.
    shareExchanges.clear();
}

void GameOverScreen::Update()
{
    if (!bSetup) {
        // Set before the work starts, so the results are set up once. The rest of Update waits for
        // the next frame.
        bSetup = true;
        UICoins::WaitForBling(false);
        GameOverServices* services = GameOverServices::current;
        if (wasWatchingReplay || !services) {
            Setup();
        } else {
            // The notices may close after the screen went (a session torn
            // down under them): only a screen still up is set up.
            engine::Ref<GameOverScreen> self(this);
            services->ShowMissionUpdates([self] {
                if (GameOverScreen* screen = self.Get(); screen && screen->isActiveAndEnabled())
                    screen->Setup();
            });
            services->EndRound();
        }
        return;
    }
    // The deadline fails the purchase while the store still owes an answer. Once a price has
    // arrived, timeout is false, and a deadline that passes just clears itself, leaving the offer
    // or the payment to go on.
    if (timeoutAt >= 0.0f && engine::Time::UnscaledTime() >= timeoutAt) {
        timeoutAt = -1.0f;
        if (timeout) {
            isTransacting = false;
            awaitingGrant = false;
            BannerText("iap.transactionfailed");
            EnableInteraction(true);
        }
    }
    // OnTransactionUpdate sets awaitingGrant when the payment is through but the grant is not
    // stored yet. It is looked for here frame by frame, and finding it ends the transaction and
    // gives input back.
    if (awaitingGrant && GameOverServices::current && GameOverServices::current->ProductGranted(REMOVE_ADS_PRODUCT)) {
        awaitingGrant = false;
        timeoutAt = -1.0f;
        isTransacting = false;
        BannerText("iap.purchasesuccessful");
        EnableInteraction(true);
    }
    UpdateSharing();
    // A link that arrived during the run opens now.
    FrontScreen::runPendingDeepLinks.Invoke();
    // The mission list answers its own back button.
    const bool missionsShown = missionScreen && missionScreen->gameObject()->activeSelf();
    // The back button leaves the screen when no dialog or mission list is open and no exit is
    // under way. Without a path, home opens with no opening tree set from here.
    if (!yesNoOpen && !leaving && !missionsShown && Gamepad::GetButtonDown(Gamepad::BACK))
        End(true, std::nullopt);
}

// Fills in the results, and the order of its steps matters. The session counters are read first,
// ApplySessionStats runs before the new best is fetched, the reward is added before Save, and
// ResetSessionStats comes after the last use of the counters. A watched replay skips the booking
// and the reset.
void GameOverScreen::Setup()
{
    GameOverServices* services = GameOverServices::current;
    const std::string theme = services ? services->themeName() : "";
    if (wasWatchingReplay) {
        if (services)
            services->LogEvent("GameOver", "type=Replay;theme=" + theme);
        // The larger of the two distances is kept: a replay of 1200 raises a lastDistance of 0 to
        // 1200, while a smaller one changes nothing.
        if (services && services->CurrentReplayDistance())
            lastDistance = std::max(lastDistance, *services->CurrentReplayDistance());
        if (distancePanel)
            distancePanel->SetActive(false);
        if (coinsPanel)
            coinsPanel->SetActive(false);
    } else if (GameData::IsLoaded()) {
        const int stunt = GameData::trickCoinsCollected;
        if (coinsValue)
            coinsValue->SetText(Translation::FormatText("{0:+0}", {GameData::coinsCollected}));
        if (coinsNote)
            coinsNote->SetText(
                Translation::Format(stunt == 1 ? "gameoverscreen.stuntcoin" : "gameoverscreen.stuntcoins", {stunt}));
        lastDistance = GameData::travelledDistance;
        if (services) {
            services->LogEvent("GameOver", std::string("type=") + (wasChallengingReplay ? "Ghost" : "Normal") +
                                               ";travelled=" +
                                               std::to_string(static_cast<long long>(std::floor(lastDistance))) +
                                               ";theme=" + theme);
        }
        GameData::ApplySessionStats();
        if (distanceValue)
            distanceValue->SetText(Metres(lastDistance));
        // This is the best from before the run, whereas newBest is read after ApplySessionStats
        // and can include the run.
        const float best = services ? services->startingBestDistance() : 0.0f;
        const float newBest = GameData::GetTravelledDistanceMax();
        if (distanceNote)
            distanceNote->SetText(best > 0.0f ? Translation::Format("gameoverscreen.best", {Metres(newBest)}) : "");
        // With an earlier best of 900, a run of 1000 earns the reward. A first run has a best of
        // 0, so it gets neither the reward nor the note above; equalling the best earns nothing
        // either.
        if (best > 0.0f && newBest > best) {
            UICoins::WaitForBling(true);
            GameData::AddPresentCoins(BEST_DIST_REWARD);
            if (newBestCoinText)
                newBestCoinText->SetText(Translation::FormatText("{0}", {BEST_DIST_REWARD}));
            if (newBestDistanceAnim)
                newBestDistanceAnim->SetActive(true);
        }
        // The limit itself does not count: 2000.0 leaves the flag alone.
        if (lastDistance > 2000.0f)
            GameData::SetFlag(GameData::GameFlag::CompletedEasySections);
        GameData::Save();
        GameData::ApplyAchievements();
    }
    // A replay that was downloaded is not offered for sharing again.
    if (shareReplayBtnObj)
        shareReplayBtnObj->SetActive(!(services && services->CurrentReplayWasDownloaded()));

    // A sign-in while the screen is up reports the run once and turns the
    // leaderboard button's face.
    if (services && !unsubscribeSignedIn_ && isActiveAndEnabled())
        unsubscribeSignedIn_ = services->SubscribeSignedIn([this](bool signedIn) { OnUserSignedIn(signedIn); });
    const bool signedIn = services && services->UserSignedIn();
    // A player who is signed in already is reported here, and the mark keeps a later sign-in event
    // from reporting the same run again.
    if (signedIn) {
        ReportScore(lastDistance);
        userScoreReported = true;
    }
    ShowSignInFaces(signedIn);
    if (!wasWatchingReplay)
        GameData::ResetSessionStats();
    if (setupBanners)
        setupBanners();

    // Kept in a member because RaceGhost passes it on when the next challenge is prepared. A tie
    // counts as a win for the ghost.
    ghostWon_ = wasChallengingReplay && !didBeatGhost();
    if (!ghostWon_) {
        if (mainRoot)
            mainRoot->SetActive(true);
        return;
    }
    if (mainRoot)
        mainRoot->SetActive(false);
    // The name "Ghost" also serves as the mark for the player's own ghost, which has its own
    // wording; another name is put into the message.
    const std::string ghostName = services ? services->GhostReplayName() : "Ghost";
    const std::string message = ghostName == "Ghost" ? Translation::Get("ghosts.yourghost.wins")
                                                     : Translation::Format("ghosts.player.wins", {ghostName});
    // The results were hidden for the question. Without a dialog to ask it, they have to be shown
    // again or the screen would stay empty.
    if (!showYesNo) {
        if (mainRoot)
            mainRoot->SetActive(true);
        return;
    }
    yesNoOpen = true;
    showYesNo(message, {Translation::Get("common.restart"), Translation::Get("common.nothanks")}, [this](int result) {
        yesNoOpen = false;
        // Result 0 is the first option, restart, which races the ghost again. Another result
        // brings up the results that were held back.
        if (result == 0)
            RaceGhost();
        else if (mainRoot)
            mainRoot->SetActive(true);
    });
}

void GameOverScreen::ReportScore(float distance)
{
    // Only the player's own runs reach the leaderboard: a watched replay's
    // distance is somebody's earlier run.
    if (wasWatchingReplay)
        return;
    // Metres become thousandths, with the fraction cut off: 1234.5 is sent as 1234500. The product
    // is formed in double because a float of that size has few digits left for the thousandths.
    if (GameOverServices::current)
        GameOverServices::current->ReportScore(LEADERBOARD_ID, static_cast<int64_t>(static_cast<double>(distance) * 1000.0));
}

void GameOverScreen::ShowSignInFaces(bool signedIn)
{
    if (gpgLeaderboardImgObj)
        gpgLeaderboardImgObj->SetActive(signedIn);
    if (gpgSignInImgObj)
        gpgSignInImgObj->SetActive(!signedIn);
}

// Signing out changes the faces and nothing else. userScoreReported stays set, so signing out and
// in again does not send the run twice.
void GameOverScreen::OnUserSignedIn(bool signedIn)
{
    // The run's distance as shown: the session's counter is cleared once
    // the results are set up.
    if (signedIn && !userScoreReported) {
        ReportScore(lastDistance);
        userScoreReported = true;
    }
    ShowSignInFaces(signedIn);
}

void GameOverScreen::Leaderboard()
{
    GameOverServices* services = GameOverServices::current;
    if (ScreenServices::current)
        ScreenServices::current->PlaySound("UI_Select");
    if (!services)
        return;
    // A new sign-in is started when the player is signed out and the earlier attempt has finished,
    // so two attempts do not overlap. The leaderboard is asked for in either case.
    if (!services->UserSignedIn() && services->UserSignInComplete())
        services->SignIn();
    services->ShowLeaderboard(LEADERBOARD_ID);
}

void GameOverScreen::OpenMissionScreen()
{
    MissionScreen* missions = missionScreen.Get();
    if (!missions || leaving)
        return;
    if (ScreenServices::current)
        ScreenServices::current->PlaySound("UI_Select");
    // The results stay hidden under the mission list until its exit callback shows them again.
    // That callback goes through a Ref, as the list may close after this screen is gone.
    if (mainRoot)
        mainRoot->SetActive(false);
    engine::Ref<GameOverScreen> self(this);
    missions->Show([self] {
        if (GameOverScreen* screen = self.Get(); screen && screen->mainRoot)
            screen->mainRoot->SetActive(true);
    });
}

// With no services or no ghost distance there is nothing to lose against, so the answer is true
// and no ghost message appears. A missing own distance against a known ghost counts as lost, and
// so does a tie: 500 against 500 gives false.
bool GameOverScreen::didBeatGhost() const
{
    GameOverServices* services = GameOverServices::current;
    if (!services)
        return true;
    std::optional<float> mine = services->CurrentReplayDistance();
    std::optional<float> ghost = services->GhostReplayDistance();
    if (!ghost)
        return true;
    return mine && *mine > *ghost;
}

// The way out of the results, either home or into another run. leaving makes it act once, so a
// second press during the fade does not start another restart.
void GameOverScreen::End(bool toHome, std::optional<std::vector<int>> openHomePath)
{
    if (leaving)
        return;
    leaving = true;
    ScreenServices* run = ScreenServices::current;
    if (run) {
        run->NotifyOnGameEnd();
        run->DiscardReplay();
    }
    EnableInteraction(false);
    if (GameOverServices::current)
        GameOverServices::current->SetRestartedLevel(!toHome);
    if (!run)
        return;
    // The callback copies its values and does not hold the screen. The opening tree is set before
    // Restart, so it is in place when the home scene comes up.
    run->FadeOut(0.2f, [toHome, openHomePath] {
        if (toHome && openHomePath)
            ScreenManagerMain::SetOpeningTree(*openHomePath);
        if (ScreenServices::current)
            ScreenServices::current->Restart(toHome, false, true);
    });
}

// Restarts at once when the board has a shield, when there is no key to spend, or when there is no
// head start dialog. Otherwise the dialog is shown first and its callback starts the run: one key
// and no shield is enough for that.
void GameOverScreen::Restart()
{
    if (mainRoot)
        mainRoot->SetActive(false);
    const bool shield = GameOverServices::current && GameOverServices::current->boardHasShield();
    const int keys = GameData::IsLoaded() ? GameData::GetTotalKeyCount() : 0;
    if (shield || keys < 1 || !headStartDialog) {
        End(false, std::nullopt);
        return;
    }
    headStartDialog->Show([this] { End(false, std::nullopt); });
}

void GameOverScreen::RaceGhost()
{
    if (ScreenServices::current)
        ScreenServices::current->NotifyOnGameEnd();
    // The service has to be told before End, which discards the replay and then sets off the
    // restart. ghostWon_ tells it whether the ghost won the race just shown.
    if (GameOverServices::current)
        GameOverServices::current->ChallengeThisReplayNext(ghostWon_);
    End(false, std::nullopt);
}

void GameOverScreen::WatchReplay()
{
    if (ScreenServices::current)
        ScreenServices::current->NotifyOnGameEnd();
    // As with the ghost race, the replay is handed on before End discards it. The restart then
    // goes the same way as for a new run.
    if (GameOverServices::current)
        GameOverServices::current->ViewThisReplayNext();
    End(false, std::nullopt);
}

// ---- remove-ads purchase ----

void GameOverScreen::BannerText(const std::string& key)
{
    if (setRemoveAdsBannerText)
        setRemoveAdsBannerText(Translation::Get(key));
}

void GameOverScreen::BuyOutAds()
{
    if (ScreenServices::current)
        ScreenServices::current->PlaySound("UI_Select");
    StartTransaction(REMOVE_ADS_PRODUCT);
}

// Buys in three steps: ask the store for the price, show the offer, request the payment. Input
// stays off from here until the deadline fails the purchase, the offer is declined, or the
// transaction reaches its end.
void GameOverScreen::StartTransaction(const std::string& product)
{
    isTransacting = true;
    awaitingGrant = false;
    EnableInteraction(false);
    timeout = true;
    timeoutAt = engine::Time::UnscaledTime() + PURCHASE_TIMEOUT;
    BannerText("splash.loading");
    GameOverServices* services = GameOverServices::current;
    // Without services no reply will come, and the deadline set above is what gives input back
    // after PURCHASE_TIMEOUT.
    if (!services)
        return;
    engine::Ref<GameOverScreen> self(this);
    services->GetStoreProduct(product, [self, product](std::optional<std::string> price) {
        GameOverScreen* screen = self.Get();
        // A reply after the deadline finds isTransacting false and is dropped. One without a price
        // is ignored too, and the deadline then ends the purchase.
        if (!screen || !screen->isTransacting || !price)
            return;
        // From here the player may take any time over the offer without the deadline failing it.
        screen->timeout = false;
        auto result = [self, product](int r) {
            GameOverScreen* s = self.Get();
            if (!s)
                return;
            s->yesNoOpen = false;
            GameOverServices* svc = GameOverServices::current;
            if (r == 0) {
                if (svc) {
                    svc->LogEvent("GameOverBanner", "banner=BuyOutAds;result=Accepted");
                    svc->RequestProductPayment(product);
                }
                // Accepting leaves the transaction open and input off; OnTransactionUpdate closes
                // it.
                return;
            }
            if (svc)
                svc->LogEvent("GameOverBanner", "banner=BuyOutAds;result=Declined");
            // Declining brings the offer's banner back and closes the transaction on the spot,
            // since no payment was requested that could report later.
            if (s->showRemoveAdsBanner)
                s->showRemoveAdsBanner();
            s->isTransacting = false;
            s->EnableInteraction(true);
        };
        // Without a dialog the offer counts as declined, so no payment is requested that the
        // player has not agreed to.
        if (!screen->showYesNo) {
            result(1);
            return;
        }
        screen->yesNoOpen = true;
        screen->showYesNo(Translation::Get("common.buyoutads.offer"),
                          {*price, Translation::Get("common.buyoutads.cancel")}, result);
    });
}

// Takes the store's reports for the remove-ads product and ignores other products. Purchasing
// changes the banner text and nothing more. A state that is neither Purchasing, Purchased nor
// Failed still ends the transaction, with the banner text left as it is.
void GameOverScreen::OnTransactionUpdate(const std::string& productIdentifier, TransactionState state)
{
    if (productIdentifier != REMOVE_ADS_PRODUCT)
        return;
    if (state == TransactionState::Purchasing) {
        BannerText("iap.purchasing");
        return;
    }
    if (state == TransactionState::Purchased) {
        // The success is told only once the purchase's grant is stored:
        // until then the banner keeps saying the purchase is under way.
        if (!(GameOverServices::current && GameOverServices::current->ProductGranted(REMOVE_ADS_PRODUCT))) {
            // Input stays off as well; Update finishes the purchase once the grant turns up.
            awaitingGrant = true;
            BannerText("iap.purchasing");
            return;
        }
    }
    isTransacting = false;
    awaitingGrant = false;
    timeoutAt = -1.0f;
    EnableInteraction(true);
    if (state == TransactionState::Failed)
        BannerText("iap.transactionfailed");
    else if (state == TransactionState::Purchased)
        BannerText("iap.purchasesuccessful");
}

// ---- rewarded videos ----

bool GameOverScreen::IsAdAvaliable(const std::string& placement, int rewardAmount) const
{
    // The offer needs three things: no replay playing, a video ready to show, and a reward above
    // zero for the placement. A placement whose amount comes back as 0 therefore hides its banner.
    GameOverServices* services = GameOverServices::current;
    if (services && services->PlayingReplay())
        return false;
    if (!AdService::current || !AdService::current->IsRewardedVideoAvailable())
        return false;
    return services && services->GetRewardAmount(placement, rewardAmount) > 0;
}

void GameOverScreen::ShowEarnCoinsAd()
{
    ShowEarnAd("EarnCoinsVideo", "Coins", 100, "CoinReward", true);
}

void GameOverScreen::ShowEarnKeysAd()
{
    ShowEarnAd("GetKey", "Key", 1, "KeyReward", false);
}

// Shows a video for either kind of reward. Input and sound go off before it starts and come back
// separately: the result callback restores input and the closing callback restores the sound, so
// both have to arrive.
void GameOverScreen::ShowEarnAd(const std::string& placement, const std::string& rewardName, int rewardCount,
                                const std::string& tag, bool coins)
{
    EnableInteraction(false);
    if (ScreenServices::current)
        ScreenServices::current->MuteGame();
    engine::Ref<GameOverScreen> self(this);
    auto onResult = [self, coins](const std::string& name, int amount) {
        if (GameOverScreen* s = self.Get()) {
            if (coins)
                s->OnCoinAdShowResult(name, amount);
            else
                s->OnKeyAdShowResult(name, amount);
        }
    };
    auto onClosed = [self] {
        if (GameOverScreen* s = self.Get())
            s->OnAdClosed();
    };
    if (GameOverServices::current)
        GameOverServices::current->LogEvent("GameOverBanner", "banner=" + tag + ";result=Accepted");
    if (AdService::current) {
        AdService::current->ShowRewardedVideo(placement, rewardName, rewardCount, onResult, onClosed);
    } else {
        // With no ad service both callbacks are run by hand, as for a video that earned nothing.
        // Otherwise the screen would stay locked and muted.
        onResult("NoReward", 0);
        onClosed();
    }
}

void GameOverScreen::OnCoinAdShowResult(const std::string& rewardName, int rewardAmount)
{
    OnAdShowResult("EarnCoins", rewardName, rewardAmount, "Coins", true);
}

void GameOverScreen::OnKeyAdShowResult(const std::string& rewardName, int rewardAmount)
{
    OnAdShowResult("EarnKeys", rewardName, rewardAmount, "Key", false);
}

// Pays out when the amount is positive and the name is the expected one. "Coins" with 100 on the
// coin banner is paid; "NoReward" with 0 goes to bannerNotEarned. Input comes back in both cases.
void GameOverScreen::OnAdShowResult(const std::string& banner, const std::string& rewardName, int rewardAmount,
                                    const std::string& expectedName, bool coins)
{
    if (rewardAmount > 0 && rewardName == expectedName) {
        if (GameData::IsLoaded()) {
            if (coins) {
                UICoins::WaitForBling(true);
                // The fly-in and the banner show what is granted.
                rewardAmount = std::min(100, rewardAmount);
                // The cap has been written back into rewardAmount: a reported 250 adds 100, and
                // that same 100 goes to the fly-in and into the banner's text.
                GameData::AddCoinsByAd(rewardAmount);
                if (CoinBlinger::instance) {
                    glm::vec2 at{0.0f};
                    if (earnCoinsBannerPos) {
                        // The banner's world position is turned into the blinger's own space and
                        // its depth is dropped. Without a banner position the coins start from the
                        // blinger's origin.
                        glm::vec3 p = CoinBlinger::instance->transform()->InverseTransformPoint(earnCoinsBannerPos->position());
                        at = glm::vec2(p.x, p.y);
                    }
                    CoinBlinger::instance->SpawnBling(at, rewardAmount);
                }
                GameData::Save();
            } else {
                // Keys have the same cap of 100, so the usual reward of 1 passes unchanged.
                rewardAmount = std::min(100, rewardAmount);
                GameData::AddKeysByAd(rewardAmount);
                GameData::Save();
                if (ScreenServices::current)
                    ScreenServices::current->RefreshKeys();
            }
        }
        if (setBannerConsumed)
            setBannerConsumed(banner, Translation::Format("gameoverscreen.adreward", {rewardAmount}));
    } else if (bannerNotEarned) {
        bannerNotEarned(banner);
    }
    EnableInteraction(true);
}

// ---- banners ----

void GameOverScreen::SetupBanners()
{
    BannerSystem* system = bannerSystem;
    if (!system)
        return;
    // The offers are added between Setup and FillComplete, and the navigation is built last, from
    // the banners then in place. AddBanner takes the click action and then the eligibility check;
    // nullptr gives no check.
    system->Setup();
    using Type = BannerSystem::BannerType;
    system->AddBanner(Type::Earn, "EarnCoins", [this] { ShowEarnCoinsAd(); }, [this] {
        return IsAdAvaliable("EarnCoinsVideo", 100);
    });
    system->AddBanner(Type::Earn, "EarnKeys", [this] { ShowEarnKeysAd(); }, [this] { return IsAdAvaliable("GetKey", 1); });
    system->AddBanner(Type::Spend, "RemoveAds", [this] { BuyOutAds(); }, [this] {
        // The wheel goes before this offer. A player who has not paid sees it as eligible with 40
        // coins, but from 50 coins up the wheel's check returns true and this one returns false.
        return !GameData::HasPaidToRemoveAds() && !EvaluatePrizeWheelBanner(false);
    });
    system->AddBanner(Type::Spend, "PrizeWheel", [this] { OpenPrizeWheel(); }, [this] { return EvaluatePrizeWheelBanner(false); });
    if (XPromo::HasInstance() && XPromo::instance().loaded && XPromo::instance().available()) {
        const XPromo& promo = XPromo::instance();
        // Copied out of the promo instance, so a later click does not depend on what the instance
        // holds by then.
        GamePromoData data(promo.game.value_or(""), promo.url.value_or(""), promo.analyticsTag.value_or(""));
        const std::string offer = Translation::Format("gameoverscreen.get", {promo.game.value_or("")});
        BannerSystem::Banner* banner = system->AddBanner(Type::Promo, "xPromo", [this, data] { CheckOutOtherGame(data); }, nullptr);
        // Assigned after AddBanner because the check needs the banner it belongs to. It fills in
        // the banner's face as a side effect and then returns true, so the offer counts as
        // eligible whenever it is asked.
        banner->eligibilityCheck = [banner, offer] {
            banner->SetFillState(offer, std::nullopt);
            // The other game's icon on the offer's face, once it arrived.
            if (XPromo::HasInstance() && XPromo::instance().xPromoSprite)
                banner->SetButtonImage(*XPromo::instance().xPromoSprite);
            return true;
        };
    }
    system->AddBanner(Type::Promo, "ShareMenu", [this] {
        if (GameOverServices::current)
            GameOverServices::current->LogEvent("GameOverBanner", "banner=ReplayKitBanner;result=Accepted");
        ShowShareMenu();
    }, [] { return !(GameOverServices::current && GameOverServices::current->CurrentReplayWasDownloaded()); });
    system->AddBanner(Type::Promo, "RaceGhost", [this] {
        if (GameOverServices::current)
            GameOverServices::current->LogEvent("GameOverBanner", "banner=GhostBanner;result=Accepted");
        RaceGhost();
    }, nullptr);
    system->AddBanner(Type::Promo, "WatchReplay", [this] {
        if (GameOverServices::current)
            GameOverServices::current->LogEvent("GameOverBanner", "banner=ReplayBanner;result=Accepted");
        WatchReplay();
    }, nullptr);
    system->FillComplete();
    RefreshBannerNavigation();
}

void GameOverScreen::RefreshBannerNavigation()
{
    if (!bannerSystem)
        return;
    // The banners stand in the right-hand column between the missions
    // button above and the tab row below.
    engine::Transform* main = transform()->Find("Main");
    auto button = [main](const char* path) { return LayoutLookup::At<engine::Button>(main, path); };
    bannerSystem->RefreshControllerNavigation({button("Leaderboard"), button("Missions")},
                                              {button("Tabs/Restart"), button("Tabs/RaceGhost"), button("Tabs/Home"),
                                               button("Tabs/Me")});
}

// Answers whether the wheel can be offered and updates the banner's face along the way. Above 150
// coins it invites the player to win a prize; with 120 the note says 30 are missing. With 40 it
// returns false and leaves the face alone, unless forceFill is set, and then the note says 110.
bool GameOverScreen::EvaluatePrizeWheelBanner(bool forceFill)
{
    const int coins = GameData::IsLoaded() ? GameData::GetTotalCoinCount() : 0;
    BannerSystem::Banner* banner = bannerSystem ? bannerSystem->Find("PrizeWheel") : nullptr;
    if (coins > 150) {
        if (banner)
            banner->SetFillState(Translation::Get("gameoverscreen.winaprize"), std::nullopt);
        return true;
    }
    if (coins < 50 && !forceFill)
        return false;
    if (banner)
        banner->SetFillState(std::nullopt, Translation::Format("gameoverscreen.tillnextprize", {150 - coins}));
    return true;
}

// name ends up holding the whole translated sentence with the game's name in it, which
// CheckOutOtherGame uses directly as the question.
GameOverScreen::GamePromoData::GamePromoData(const std::string& game, std::string address, std::string tag)
    : name(Translation::Format("common.tryourothergame", {game})), url(std::move(address)), analyticsTag(std::move(tag))
{
}

void GameOverScreen::CheckOutOtherGame(const GamePromoData& data)
{
    // The address is opened after a yes, so without a dialog to ask in nothing happens.
    if (!showYesNo)
        return;
    yesNoOpen = true;
    engine::Ref<GameOverScreen> self(this);
    showYesNo(data.name, {Translation::Get("popup.okay"), Translation::Get("common.buyoutads.cancel")},
              [self, data](int result) {
                  if (GameOverScreen* s = self.Get())
                      s->yesNoOpen = false;
                  // Both answers are logged, even if the screen has gone by then, because data was
                  // copied into the callback.
                  Analytics::GameOverBanner(data.analyticsTag, result == 0);
                  if (result == 0)
                      platform::OsBridge::OpenUrl(data.url);
              });
}

void GameOverScreen::OpenPrizeWheel()
{
    End(true, std::vector<int>{static_cast<int>(ScreenManagerMain::Screen::PrizeWheel)});
}

// ---- replay sharing ----

GameOverScreen::ShareMenu::ShareMenu(engine::Transform* node)
{
    // A null node leaves root and popup null, and ShowShareMenu takes a null popup to mean that
    // there is no menu.
    root = node ? node->gameObject() : nullptr;
    popup = root ? root->GetComponent<PopupDialog>() : nullptr;
    share = Node(node, "Dialog/Options/ShareReplay");
    replayKit = Node(node, "Dialog/Options/ReplayKit");
}

void GameOverScreen::ShareMenu::Show(std::function<void(int)> handler, bool replayWasDownloaded)
{
    if (share)
        share->SetActive(!replayWasDownloaded);
    // The platform's screen recording holds nothing here.
    if (replayKit)
        replayKit->SetActive(false);
    if (popup)
        popup->Show(std::move(handler));
}

bool GameOverScreen::ShareMenu::activeSelf() const
{
    return root && root->activeSelf();
}

void GameOverScreen::SetBannersActive(bool on)
{
    if (setBannersActive)
        setBannersActive(on);
}

// The banners go off here, and the path taken from here has to bring them back: ResolveShareMenu
// on closing, ShareReplayViaLink when a link is stored already, or UpdateSharing once an exchange
// is done.
void GameOverScreen::ShowShareMenu()
{
    if (ScreenServices::current)
        ScreenServices::current->PlaySound("UI_Select");
    SetBannersActive(false);
    const bool downloaded = GameOverServices::current && GameOverServices::current->CurrentReplayWasDownloaded();
    if (!shareMenu.popup) {
        // No menu in the layout: the link is the only way to share.
        ResolveShareMenu(1);
        return;
    }
    engine::Ref<GameOverScreen> self(this);
    shareMenu.Show([self](int result) {
        if (GameOverScreen* s = self.Get())
            s->ResolveShareMenu(result);
    }, downloaded);
}

// The codes are those wired in Awake: 0 closes, 1 shares the link, 2 is the screen recording. Code
// 1 does not restore the banners here, because sharing may still be running when the call returns.
void GameOverScreen::ResolveShareMenu(int result)
{
    if (result == 1) {
        ShareReplayViaLink();
    } else if (result == 2) {
        ShowReplayKitUI(shareMenu.root ? shareMenu.root->transform() : nullptr);
        SetBannersActive(true);
    } else if (result == 0) {
        SetBannersActive(true);
    }
}

bool GameOverScreen::ShowReplayKitUI(engine::Transform* anchor)
{
    (void)anchor;
    if (ScreenServices::current)
        ScreenServices::current->PlaySound("UI_Select");
    return false;
}

void GameOverScreen::ShareReplayViaLink()
{
    GameOverServices* services = GameOverServices::current;
    // The menu hides its share entry for a downloaded replay, but a layout without a menu comes
    // straight here, so the test is needed again.
    if (services && services->CurrentReplayWasDownloaded()) {
        SetBannersActive(true);
        return;
    }
    // An empty URL means that no link has been made yet. ShareReplay gets one and stores it, and
    // later shares use it again without another exchange. The analytics call tells a reused link,
    // true, from a new one, false.
    if (replayShareURL.empty()) {
        ShareReplay();
        return;
    }
    Analytics::SharedReplay(true);
    ShareStoredLink();
    SetBannersActive(true);
}

void GameOverScreen::ShareReplay()
{
    GameOverServices* services = GameOverServices::current;
    if (ScreenServices::current)
        ScreenServices::current->NotifyOnGameEnd();
    std::optional<std::vector<uint8_t>> file = services ? services->CurrentReplayFile() : std::nullopt;
    // Without a file no exchange is started that UpdateSharing could finish, so the banners are
    // brought back here.
    if (!file) {
        ShowSharingErrorMsg("Error", Translation::Get("popup.okay"), nullptr);
        SetBannersActive(true);
        return;
    }
    auto exchange = std::make_shared<ReplayShareExchange>();
    engine::Ref<GameOverScreen> self(this);
    exchange->onFeedback = [self](const std::string& text) {
        if (GameOverScreen* s = self.Get())
            s->ShowSharingFeedback(text);
    };
    exchange->onError = [self](const std::string& message, bool upgrade) {
        GameOverScreen* s = self.Get();
        if (!s)
            return;
        // An upgrade error offers the store as its answer; other errors just have to be confirmed.
        if (upgrade)
            s->ShowSharingErrorMsg(message, Translation::Get("onlinereplays.update"), [] { SocialScreen::GoToStore(); });
        else
            s->ShowSharingErrorMsg(message, Translation::Get("popup.okay"), nullptr);
    };
    exchange->onLink = [self](const ReplayShareExchange::Link& link) {
        GameOverScreen* s = self.Get();
        if (!s)
            return;
        // Stored before ShareStoredLink, which reads these members. A link without a URL leaves
        // the string empty, so the next share begins a new exchange.
        s->replayShareURL = link.url.value_or("");
        s->replayShareSubject = link.subject;
        s->replayShareBody = link.body;
        Analytics::SharedReplay(false);
        SessionTally::Add("replays-shared");
        s->ShareStoredLink();
    };
    // Listed before Start, so UpdateSharing finds the exchange even if it is done by the time
    // Start returns.
    shareExchanges.push_back(exchange);
    exchange->Start(std::move(*file));
}

void GameOverScreen::UpdateSharing()
{
    // The share task: when its exchange is done, the overlay goes, the
    // screen takes input again and the banners come back.
    for (auto it = shareExchanges.begin(); it != shareExchanges.end();) {
        if (!(*it)->done) {
            ++it;
            continue;
        }
        // erase returns the following element, which is why the loop steps forward by itself just
        // for an exchange that is still running.
        it = shareExchanges.erase(it);
        HideSharingFeedback();
        EnableInteraction(true);
        SetBannersActive(true);
    }
}

void GameOverScreen::ShareStoredLink()
{
    // The share button is passed along when the layout has one, otherwise the screen itself. The
    // cast gives both branches of the conditional a common pointer type.
    SocialScreen::GenerateAndShareLink(replayShareURL, replayShareSubject, replayShareBody,
                                       shareReplayBtnObj ? static_cast<engine::Object*>(shareReplayBtnObj) : this, "");
}

void GameOverScreen::ShowSharingFeedback(const std::string& msg)
{
    if (shareFeedbackObj)
        shareFeedbackObj->SetActive(true);
    if (shareFeedbackText)
        shareFeedbackText->SetText(msg);
}

void GameOverScreen::HideSharingFeedback()
{
    if (shareFeedbackObj)
        shareFeedbackObj->SetActive(false);
}

void GameOverScreen::ShowSharingErrorMsg(const std::string& offer, const std::string& yes, std::function<void()> onYes)
{
    // With a single answer to give, a missing dialog counts as confirmed and the action runs at
    // once.
    if (!showYesNo) {
        if (onYes)
            onYes();
        return;
    }
    yesNoOpen = true;
    engine::Ref<GameOverScreen> self(this);
    // The result is ignored because there is one option. The action runs even when the screen is
    // gone by then.
    showYesNo(offer, {yes}, [self, onYes](int) {
        if (GameOverScreen* s = self.Get())
            s->yesNoOpen = false;
        if (onYes)
            onYes();
    });
}

void GameOverScreen::ShowSharingErrorMsg(const std::string& offer, const std::string& yes, std::function<void()> onYes,
                                         const std::string& no, std::function<void()> onNo)
{
    // With two answers there is no telling which one was meant, so without a dialog neither action
    // runs.
    if (!showYesNo)
        return;
    yesNoOpen = true;
    engine::Ref<GameOverScreen> self(this);
    showYesNo(offer, {yes, no}, [self, onYes, onNo](int result) {
        if (GameOverScreen* s = self.Get())
            s->yesNoOpen = false;
        // Result 0 is the first option, yes; another result counts as no.
        if (result == 0) {
            if (onYes)
                onYes();
        } else if (onNo) {
            onNo();
        }
    });
}

// The counterpart of the muting in ShowEarnAd. It does not depend on the reward, so a video closed
// early gives the sound back too.
void GameOverScreen::OnAdClosed()
{
    if (ScreenServices::current)
        ScreenServices::current->UnmuteGame();
}

} // namespace korvan
