/*
 * Offers a way to get coins when the player is short of them: a rewarded video or the shop. The
 * static Show reaches the scene's instance, Open shows the popup, and the buttons dismiss it with
 * a result that the popup's callback acts on. The video path turns input off and mutes the game,
 * then grants the coins in OnReward.
 */
#include "screens/InsufficientFundsDialog.h"

#include <algorithm>

#include "core/GameData.h"
#include "core/GameManager.h"
#include "core/Global.h"
#include "core/SessionTally.h"
#include "engine/scene/ComponentRegistry.h"
#include "screens/AdService.h"
#include "screens/ScreenParts.h"
#include "screens/ShopScreen.h"
#include "screens/UICoins.h"
#include "ui/PopupDialog.h"
#include "ui/ScreenManagerMain.h"
#include "world/CoinBlinger.h"

namespace korvan {

namespace {
const bool InsufficientFundsDialogRegistered =
    (engine::ComponentRegistry::Register<InsufficientFundsDialog>("InsufficientFundsDialog"), true);
} // namespace

InsufficientFundsDialog* InsufficientFundsDialog::instance = nullptr;

void InsufficientFundsDialog::Awake()
{
    instance = this;
    if (engine::GameObject* p = ScreenParts::Object(transform(), "Popup"))
        popup = p->GetComponent<PopupDialog>();
    coinAdButtonRoot = ScreenParts::Object(transform(), "Popup/Dialog/Offers/Ad");
    // Makes a click handler for each result: 2 is the video, 1 the shop and 0 a plain close, on
    // which the callback in Open does nothing.
    auto close = [this](int result) {
        return [this, result] {
            if (popup)
                popup->DismissWithResult(result);
        };
    };
    ScreenParts::Wire(transform(), "Popup/Dialog/Offers/Ad", close(2));
    ScreenParts::Wire(transform(), "Popup/Dialog/Offers/Shop", close(1));
    ScreenParts::Wire(transform(), "Popup/Dialog/Close", close(0));
}

void InsufficientFundsDialog::OnDestroy()
{
    if (instance == this)
        instance = nullptr;
}

void InsufficientFundsDialog::Show(std::function<void()> shopTransitionOverride)
{
    if (instance)
        instance->Open(std::move(shopTransitionOverride));
}

bool InsufficientFundsDialog::activeSelf()
{
    return instance && instance->popup && instance->popup->gameObject()->activeSelf();
}

void InsufficientFundsDialog::Open(std::function<void()> shopTransitionOverride)
{
    if (!popup)
        return;
    SessionTally::Add("screens.InsufficientFunds");
    // Asked anew on each opening, as a video may have become available or run out since.
    const bool video = AdService::current && AdService::current->IsRewardedVideoAvailable();
    ScreenParts::SetActive(coinAdButtonRoot, video);
    gameObject()->SetActive(true);
    popup->Show([override = std::move(shopTransitionOverride)](int result) {
        ScreenManagerMain* main = ScreenManagerMain::instance;
        if (result == 2) {
            WatchCoinVideo(VIDEO_PLACEMENT);
        } else if (result == 1) {
            // Set before the shop opens, and also when empty, so an override from an earlier visit
            // does not linger.
            ShopScreen::fromShopTransitionOverride = override;
            if (main)
                main->Open(ScreenManagerMain::Screen::Shop, -1);
        }
    });
}

void InsufficientFundsDialog::WatchCoinVideo(const char* placement)
{
    if (!AdService::current)
        return;
    if (ScreenManagerMain::instance)
        ScreenManagerMain::instance->EnableInteraction(false);
    if (Global::instance())
        Global::instance()->MuteGame(placement);
    // The closing callback may run after this call has returned, so it holds its own copy of the
    // name, and unmutes under the same name that muted.
    const std::string muted = placement;
    AdService::current->ShowRewardedVideo(
        placement, "Coins", VIDEO_COINS, [](const std::string& name, int amount) { OnReward(name, amount); },
        [muted] {
            if (Global::instance())
                Global::instance()->UnmuteGame(muted);
            if (ScreenManagerMain::instance)
                ScreenManagerMain::instance->EnableInteraction(true);
        });
}

void InsufficientFundsDialog::OnReward(const std::string& rewardName, int amount)
{
    if (amount > 0 && rewardName == "Coins") {
        // The counters hold their totals while the coins fly in from the
        // offer to the coin counter, and step up as they land.
        UICoins::WaitForBling(true);
        // The grant is capped at VIDEO_COINS; a smaller reported amount is granted as it is.
        const int granted = std::min(VIDEO_COINS, amount);
        GameData::AddCoinsByAd(granted);
        if (CoinBlinger::instance) {
            glm::vec2 from{0.0f};
            if (instance && instance->coinAdButtonRoot) {
                // The button's world position is turned into the blinger's local space; without a
                // button the coins start from its origin.
                const glm::vec3 p = CoinBlinger::instance->transform()->InverseTransformPoint(
                    instance->coinAdButtonRoot->transform()->position());
                from = glm::vec2(p.x, p.y);
            }
            CoinBlinger::instance->SpawnBling(from, granted);
        } else {
            // With no coins in flight nothing would land to end the wait, so the counters are
            // released at once.
            UICoins::ReleaseWaitForBling();
        }
        // Saved after the grant, so that the new coins are part of it.
        GameData::Save();
        GameManager::DelayInterstitialAd();
        GameManager::RefreshCoins();
    }
    // Runs for a refused reward as well, so input comes back either way.
    if (ScreenManagerMain::instance)
        ScreenManagerMain::instance->EnableInteraction(true);
}

} // namespace korvan
