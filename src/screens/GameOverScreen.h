#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Ref.h"
#include "ui/UIScreen.h"

namespace engine {
class GameObject;
class Text;
class Transform;
} // namespace engine

namespace korvan {

class BannerSystem;
class HeadStartDialog;
class MissionScreen;
class PopupDialog;
class ReplayShareExchange;

// The screen that closes a run: it ends the replay recording and the
// mission round, shows distance and coins, folds the run into the saved
// player data, reports the score, tells a ghost race's outcome and offers
// the ways out, the rewarded videos and the remove-ads purchase.
class GameOverScreen : public UIScreen {
public:
    static constexpr int BEST_DIST_REWARD = 50;
    static constexpr const char* LEADERBOARD_ID = "distance";
    static constexpr const char* REMOVE_ADS_PRODUCT = "korvan.removeads";
    static constexpr float PURCHASE_TIMEOUT = 10.0f;

    // Purchase transaction states as the store reports them.
    enum class TransactionState { Purchasing = 0, Purchased = 1, Failed = 2, Deferred = 3, Canceled = 4 };

    engine::GameObject* mainRoot = nullptr;
    engine::GameObject* newBestDistanceAnim = nullptr;
    engine::Ref<engine::Text> newBestCoinText;
    engine::Ref<engine::Text> distanceValue;
    engine::Ref<engine::Text> distanceNote;
    engine::Ref<engine::Text> coinsValue;
    engine::Ref<engine::Text> coinsNote;
    engine::GameObject* distancePanel = nullptr;
    engine::GameObject* coinsPanel = nullptr;
    engine::GameObject* shareReplayBtnObj = nullptr;
    engine::GameObject* gpgLeaderboardImgObj = nullptr;
    engine::GameObject* gpgSignInImgObj = nullptr;
    engine::Ref<engine::Transform> earnCoinsBannerPos;
    engine::Ref<HeadStartDialog> headStartDialog;
    // The mission list of the game scene (its screens set it).
    engine::Ref<MissionScreen> missionScreen;

    // The yes/no dialog: message, button texts, result handler. Awake
    // builds it on the sibling "YesNoDialog" when there is one.
    std::function<void(const std::string&, const std::vector<std::string>&, std::function<void(int)>)> showYesNo;
    // Fills the banner slots; the banner system installs it.
    std::function<void()> setupBanners;
    // The banner text of the remove-ads banner (its consumed face).
    std::function<void(const std::string&)> setRemoveAdsBannerText;
    // The remove-ads banner shows its appearance face again.
    std::function<void()> showRemoveAdsBanner;
    // The earn banners' consumed face, or their flash / removal when a
    // video earned nothing (the banner system installs them).
    std::function<void(const std::string& banner, const std::string& text)> setBannerConsumed;
    std::function<void(const std::string& banner)> bannerNotEarned;

    float lastDistance = 0.0f;
    bool userScoreReported = false;
    bool bSetup = false;
    bool wasWatchingReplay = false;
    bool wasChallengingReplay = false;
    bool isTransacting = false;
    bool timeout = false;
    bool yesNoOpen = false;
    bool leaving = false;
    // A payment was reported done but its grant is not stored yet.
    bool awaitingGrant = false;
    float timeoutAt = -1.0f;

    void Setup();
    void End(bool toHome, std::optional<std::vector<int>> openHomePath);
    void Restart();
    void RaceGhost();
    void WatchReplay();
    bool didBeatGhost() const;
    void Leaderboard();
    // The results make way for the mission list, and come back when it is left.
    void OpenMissionScreen();
    void OnUserSignedIn(bool signedIn);

    void BuyOutAds();
    void StartTransaction(const std::string& product);
    void OnTransactionUpdate(const std::string& productIdentifier, TransactionState state);

    void ShowEarnCoinsAd();
    void ShowEarnKeysAd();
    bool IsAdAvaliable(const std::string& placement, int rewardAmount) const;
    void OnCoinAdShowResult(const std::string& rewardName, int rewardAmount);
    void OnKeyAdShowResult(const std::string& rewardName, int rewardAmount);
    void OnAdClosed();

    // ---- replay sharing ----
    // The share menu on "Main/ShareMenu": its popup reports 0 (close), 1
    // (share a link: "Dialog/Options/ShareReplay") or 2 (the platform's
    // screen recording: "Dialog/Options/ReplayKit", hidden on this platform).
    struct ShareMenu {
        engine::GameObject* root = nullptr;
        PopupDialog* popup = nullptr;
        engine::GameObject* share = nullptr;
        engine::GameObject* replayKit = nullptr;

        ShareMenu() = default;
        explicit ShareMenu(engine::Transform* node);
        // The link option is hidden for a downloaded replay.
        void Show(std::function<void(int)> handler, bool replayWasDownloaded);
        bool activeSelf() const;
    };
    ShareMenu shareMenu;
    engine::GameObject* shareFeedbackObj = nullptr;
    engine::Ref<engine::Text> shareFeedbackText;
    // The link of this game over's replay, once a share stored one.
    std::string replayShareURL;
    std::optional<std::string> replayShareSubject;
    std::optional<std::string> replayShareBody;
    bool alreadyHasShareURL() const { return !replayShareURL.empty(); }
    // Uploads under way (a second share before a link is stored starts a
    // second one); they end with the screen.
    std::vector<std::shared_ptr<ReplayShareExchange>> shareExchanges;
    // Shows or hides the banner slots (the banner system installs it).
    std::function<void(bool)> setBannersActive;

    // ---- banners ----
    // The banner slots on "Main/BannerSystem", when the layout has them.
    BannerSystem* bannerSystem = nullptr;
    // Adds the game over's banners and fills the slots.
    // Links the banners into gamepad navigation between the missions
    // button and the tab row.
    void RefreshBannerNavigation();
    void SetupBanners();
    // The prize-wheel banner's face from the player's coins; false when it
    // is not offered (fewer than 50 coins unless forced).
    bool EvaluatePrizeWheelBanner(bool forceFill);
    void OpenPrizeWheel();
    // The cross-promotion banner's offer: the store page of the other game.
    struct GamePromoData {
        std::string name;
        std::string url;
        std::string analyticsTag;
        GamePromoData(const std::string& game, std::string address, std::string tag);
    };
    void CheckOutOtherGame(const GamePromoData& data);

    void ShowShareMenu();
    void ResolveShareMenu(int result);
    void ShareReplayViaLink();
    void ShareReplay();
    void ShareStoredLink();
    void ShowSharingFeedback(const std::string& msg);
    void HideSharingFeedback();
    void ShowSharingErrorMsg(const std::string& offer, const std::string& yes, std::function<void()> onYes);
    void ShowSharingErrorMsg(const std::string& offer, const std::string& yes, std::function<void()> onYes,
                             const std::string& no, std::function<void()> onNo);
    // False: this platform holds no screen recording.
    bool ShowReplayKitUI(engine::Transform* anchor);

    void Awake() override;
    void Enabled() override;
    void OnDisable() override;
    void Update() override;

private:
    void SetBannersActive(bool on);
    void UpdateSharing();
    void ShowEarnAd(const std::string& placement, const std::string& rewardName, int rewardCount,
                    const std::string& tag, bool coins);
    void OnAdShowResult(const std::string& banner, const std::string& rewardName, int rewardAmount,
                        const std::string& expectedName, bool coins);
    void ReportScore(float distance);
    void ShowSignInFaces(bool signedIn);
    void BannerText(const std::string& key);
    bool ghostWon_ = false;
    std::function<void()> unsubscribeSignedIn_;
};

} // namespace korvan
