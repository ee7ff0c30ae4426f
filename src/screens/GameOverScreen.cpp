#include "screens/GameOverScreen.h"

#include "core/SessionTally.h"

#include "engine/scene/ComponentRegistry.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/GameData.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "screens/AdService.h"
#include "screens/GameOverServices.h"
#include "screens/HeadStartDialog.h"
#include "screens/ScreenServices.h"
#include "screens/UICoins.h"
#include "ui/DynamicDialog.h"
#include "ui/Gamepad.h"
#include "ui/ScreenManagerMain.h"
#include "ui/Translation.h"
#include "world/CoinBlinger.h"

namespace korvan {

namespace {
const bool GameOverScreenRegistered = (engine::ComponentRegistry::Register<GameOverScreen>("GameOverScreen"), true);
}

namespace {

engine::GameObject* Node(engine::Transform* root, std::string_view path)
{
    engine::Transform* t = root ? root->Find(path) : nullptr;
    return t ? t->gameObject() : nullptr;
}

engine::Text* TextAt(engine::Transform* root, std::string_view path)
{
    engine::GameObject* go = Node(root, path);
    return go ? go->GetComponent<engine::Text>() : nullptr;
}

void Wire(engine::Transform* root, std::string_view path, std::function<void()> action)
{
    if (engine::GameObject* go = Node(root, path)) {
        if (auto* button = go->GetComponent<engine::Button>())
            button->onClick().AddListener(std::move(action));
    }
}

std::string Metres(float metres)
{
    return Translation::FormatText("{0:0m}", {static_cast<double>(metres)});
}

} // namespace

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
    Wire(main, "PrizeWheel", [this] {
        SessionTally::Add("gameover.prizewheel");
        End(true, std::vector<int>{static_cast<int>(ScreenManagerMain::Screen::PrizeWheel)});
    });

    if (!showYesNo && transform()->parent()) {
        if (engine::Transform* popup = transform()->parent()->Find("YesNoDialog")) {
            auto dialog = std::make_shared<DynamicDialog>(popup);
            showYesNo = [dialog](const std::string& message, const std::vector<std::string>& options,
                                 std::function<void(int)> result) { dialog->Show("", message, std::move(result), options); };
        }
    }
}

void GameOverScreen::Enabled()
{
    GameOverServices* services = GameOverServices::current;
    wasWatchingReplay = services && services->PlayingReplay();
    wasChallengingReplay = services && services->ChallengingReplay();
    if (ScreenServices::current)
        ScreenServices::current->NotifyOnGameEnd();
}

void GameOverScreen::OnDisable()
{
    if (unsubscribeSignedIn_) {
        unsubscribeSignedIn_();
        unsubscribeSignedIn_ = nullptr;
    }
    if (newBestDistanceAnim)
        newBestDistanceAnim->SetActive(false);
    // The purchase time-out is a task of this object: it stops with it.
    timeoutAt = -1.0f;
}

void GameOverScreen::Update()
{
    if (!bSetup) {
        bSetup = true;
        UICoins::WaitForBling(false);
        GameOverServices* services = GameOverServices::current;
        if (wasWatchingReplay || !services) {
            Setup();
        } else {
            services->ShowMissionUpdates([this] { Setup(); });
            services->EndRound();
        }
        return;
    }
    if (timeoutAt >= 0.0f && engine::Time::UnscaledTime() >= timeoutAt) {
        timeoutAt = -1.0f;
        if (timeout) {
            isTransacting = false;
            awaitingGrant = false;
            BannerText("iap.transactionfailed");
            EnableInteraction(true);
        }
    }
    if (awaitingGrant && GameOverServices::current && GameOverServices::current->ProductGranted(REMOVE_ADS_PRODUCT)) {
        awaitingGrant = false;
        timeoutAt = -1.0f;
        isTransacting = false;
        BannerText("iap.purchasesuccessful");
        EnableInteraction(true);
    }
    if (!yesNoOpen && !leaving && Gamepad::GetButtonDown(Gamepad::BACK))
        End(true, std::nullopt);
}

void GameOverScreen::Setup()
{
    GameOverServices* services = GameOverServices::current;
    const std::string theme = services ? services->themeName() : "";
    if (wasWatchingReplay) {
        if (services)
            services->LogEvent("GameOver", "type=Replay;theme=" + theme);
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
        const float best = services ? services->startingBestDistance() : 0.0f;
        const float newBest = GameData::GetTravelledDistanceMax();
        if (distanceNote)
            distanceNote->SetText(best > 0.0f ? Translation::Format("gameoverscreen.best", {Metres(newBest)}) : "");
        if (best > 0.0f && newBest > best) {
            UICoins::WaitForBling(true);
            GameData::AddPresentCoins(BEST_DIST_REWARD);
            if (newBestCoinText)
                newBestCoinText->SetText(Translation::FormatText("{0}", {BEST_DIST_REWARD}));
            if (newBestDistanceAnim)
                newBestDistanceAnim->SetActive(true);
        }
        if (lastDistance > 2000.0f)
            GameData::SetFlag(GameData::GameFlag::CompletedEasySections);
        GameData::Save();
        GameData::ApplyAchievements();
    }
    if (shareReplayBtnObj)
        shareReplayBtnObj->SetActive(!(services && services->CurrentReplayWasDownloaded()));

    // A sign-in while the screen is up reports the run once and turns the
    // leaderboard button's face.
    if (services && !unsubscribeSignedIn_)
        unsubscribeSignedIn_ = services->SubscribeSignedIn([this](bool signedIn) { OnUserSignedIn(signedIn); });
    const bool signedIn = services && services->UserSignedIn();
    if (signedIn) {
        ReportScore(lastDistance);
        userScoreReported = true;
    }
    ShowSignInFaces(signedIn);
    if (!wasWatchingReplay)
        GameData::ResetSessionStats();
    if (setupBanners)
        setupBanners();

    ghostWon_ = wasChallengingReplay && !didBeatGhost();
    if (!ghostWon_) {
        if (mainRoot)
            mainRoot->SetActive(true);
        return;
    }
    if (mainRoot)
        mainRoot->SetActive(false);
    const std::string ghostName = services ? services->GhostReplayName() : "Ghost";
    const std::string message = ghostName == "Ghost" ? Translation::Get("ghosts.yourghost.wins")
                                                     : Translation::Format("ghosts.player.wins", {ghostName});
    if (!showYesNo) {
        if (mainRoot)
            mainRoot->SetActive(true);
        return;
    }
    yesNoOpen = true;
    showYesNo(message, {Translation::Get("common.restart"), Translation::Get("common.nothanks")}, [this](int result) {
        yesNoOpen = false;
        if (result == 0)
            RaceGhost();
        else if (mainRoot)
            mainRoot->SetActive(true);
    });
}

void GameOverScreen::ReportScore(float distance)
{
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
    if (!services->UserSignedIn() && services->UserSignInComplete())
        services->SignIn();
    services->ShowLeaderboard(LEADERBOARD_ID);
}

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
    run->FadeOut(0.2f, [toHome, openHomePath] {
        if (toHome && openHomePath)
            ScreenManagerMain::SetOpeningTree(*openHomePath);
        if (ScreenServices::current)
            ScreenServices::current->Restart(toHome, false, true);
    });
}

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
    if (GameOverServices::current)
        GameOverServices::current->ChallengeThisReplayNext(ghostWon_);
    End(false, std::nullopt);
}

void GameOverScreen::WatchReplay()
{
    if (ScreenServices::current)
        ScreenServices::current->NotifyOnGameEnd();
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

void GameOverScreen::StartTransaction(const std::string& product)
{
    isTransacting = true;
    awaitingGrant = false;
    EnableInteraction(false);
    timeout = true;
    timeoutAt = engine::Time::UnscaledTime() + PURCHASE_TIMEOUT;
    BannerText("splash.loading");
    GameOverServices* services = GameOverServices::current;
    if (!services)
        return;
    engine::Ref<GameOverScreen> self(this);
    services->GetStoreProduct(product, [self, product](std::optional<std::string> price) {
        GameOverScreen* screen = self.Get();
        if (!screen || !screen->isTransacting || !price)
            return;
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
                return;
            }
            if (svc)
                svc->LogEvent("GameOverBanner", "banner=BuyOutAds;result=Declined");
            if (s->showRemoveAdsBanner)
                s->showRemoveAdsBanner();
            s->isTransacting = false;
            s->EnableInteraction(true);
        };
        if (!screen->showYesNo) {
            result(1);
            return;
        }
        screen->yesNoOpen = true;
        screen->showYesNo(Translation::Get("common.buyoutads.offer"),
                          {*price, Translation::Get("common.buyoutads.cancel")}, result);
    });
}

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

void GameOverScreen::OnAdShowResult(const std::string& banner, const std::string& rewardName, int rewardAmount,
                                    const std::string& expectedName, bool coins)
{
    if (rewardAmount > 0 && rewardName == expectedName) {
        if (GameData::IsLoaded()) {
            if (coins) {
                UICoins::WaitForBling(true);
                GameData::AddCoinsByAd(std::min(100, rewardAmount));
                if (CoinBlinger::instance) {
                    glm::vec2 at{0.0f};
                    if (earnCoinsBannerPos) {
                        glm::vec3 p = CoinBlinger::instance->transform()->InverseTransformPoint(earnCoinsBannerPos->position());
                        at = glm::vec2(p.x, p.y);
                    }
                    CoinBlinger::instance->SpawnBling(at, rewardAmount);
                }
                GameData::Save();
            } else {
                GameData::AddKeysByAd(std::min(100, rewardAmount));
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

void GameOverScreen::OnAdClosed()
{
    if (ScreenServices::current)
        ScreenServices::current->UnmuteGame();
}

} // namespace korvan
