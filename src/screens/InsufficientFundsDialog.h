#pragma once

#include <functional>

#include "engine/scene/Ref.h"
#include "ui/UIScreen.h"

namespace korvan {

class PopupDialog;

// The not-enough-coins popup the coin-priced screens open: a rewarded
// video for 100 coins (offered only while one is available) or the way to
// the shop, whose Back then returns to where the player was. Buttons under
// "Popup/Dialog": "Offers/Ad" closes with 2, "Offers/Shop" with 1, "Close"
// with 0.
class InsufficientFundsDialog : public UIScreen {
public:
    static constexpr const char* VIDEO_PLACEMENT = "EarnCoinsVideo";
    static constexpr int VIDEO_COINS = 100;
    static InsufficientFundsDialog* instance;

    // Opens the popup; shopTransitionOverride is where the shop's Back goes.
    static void Show(std::function<void()> shopTransitionOverride);
    static bool activeSelf();
    // The video's reward: min(100, amount) coins from ads when it is "Coins".
    static void OnReward(const std::string& rewardName, int amount);
    // Plays the coin video under `placement`: input off and the game muted
    // while it shows, its coins paid through OnReward.
    static void WatchCoinVideo(const char* placement);

    engine::Ref<PopupDialog> popup;
    engine::GameObject* coinAdButtonRoot = nullptr;

    void Awake() override;
    void Enabled() override {}
    void OnDestroy() override;

private:
    void Open(std::function<void()> shopTransitionOverride);
};

} // namespace korvan
