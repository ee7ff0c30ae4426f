#pragma once

#include <string>

#include "engine/scene/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "ui/BaseTween.h"
#include "ui/UIScreen.h"

namespace engine {
class Text;
class Image;
class GameObject;
} // namespace engine

namespace korvan {

class BaseTween;

// The revive offer after a crash: one key puts the rider back on the
// course; a player without keys can watch a rewarded video for the key.
// The run state machine drives the countdown (5 s of real time, paused
// while a video shows) and counts the offers.
class ReviveScreen : public UIScreen {
public:
    static constexpr float COUNTDOWN_SECONDS = 5.0f;

    static void RegisterFields(engine::ComponentFields<ReviveScreen>& f)
    {
        f.Field("dialogTween", &ReviveScreen::dialogTween)
            .Field("countdownFill", &ReviveScreen::countdownFill)
            .Field("keyTallyTxt", &ReviveScreen::keyTallyTxt)
            .Field("keyPriceTxt", &ReviveScreen::keyPriceTxt);
    }

    engine::Ref<BaseTween> dialogTween;
    engine::Ref<engine::Image> countdownFill;
    engine::Ref<engine::Text> keyTallyTxt;
    engine::Ref<engine::Text> keyPriceTxt;
    engine::GameObject* useKeyOffer = nullptr;
    engine::GameObject* watchAdOffer = nullptr;
    int currentKeyPrice = 1;
    bool timeRush = false;

    // The run qualifies for an offer: none made yet this run, not on the
    // first section, far enough, and a key or a video to pay with.
    static bool IsReviveEligible();
    // The rule itself over its inputs.
    static bool IsReviveEligible(int reviveCount, bool onStartSection, float distance, float bestDistance,
                                 bool videoReady, int keys);

    void Show();
    void ResolveDialog(int result);
    void ReviveTransaction();
    void OnAdShowResult(const std::string& rewardName, int rewardAmount);
    void OnAdClosed();
    void SetCountdownTime(float seconds);
    float UpdateWaitTime(float waitTime);
    void RushTime() { timeRush = true; }

    // The buttons under "Dialog": "Skip" (0), "UseKey" (1, also the key
    // offer) and "WatchAd" (2, also the video offer).
    void Awake() override;
    // The screen's shown hook is the offer's set-up, not the base refresh.
    void Enabled() override {}
    void OnEnable() override { Show(); }
};

} // namespace korvan
