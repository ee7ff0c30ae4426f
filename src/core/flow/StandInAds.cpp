/*
 * Shows house ads as a single overlay card and reports how they ended. The two Show methods refuse
 * while a card is up; otherwise they call Open, which sets an end time on the unscaled clock.
 * Update counts down to it and calls Close. A video's callbacks are stored when it is shown and
 * run by Close, while an interstitial has none and is polled through IsInterstitialClosed. Awake
 * makes the component both the shared instance and the current ad service.
 */
#include "core/flow/StandInAds.h"

#include <cmath>

#include "core/Global.h"
#include "core/flow/InterstitialPacing.h"
#include "core/flow/RunOverlays.h"
#include "engine/base/Log.h"
#include "online/Analytics.h"
#include "online/ZindleConnectivity.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/Translation.h"

namespace korvan {

StandInAds* StandInAds::instance = nullptr;

StandInAds* StandInAds::Ensure()
{
    // The pointer is set by Awake rather than here, so a repeated call finds the component once
    // Awake has run.
    if (instance)
        return instance;
    Global* global = Global::instance();
    if (!global)
        return nullptr;
    return global->gameObject()->AddComponent<StandInAds>();
}

void StandInAds::Awake()
{
    instance = this;
    AdService::current = this;
}

void StandInAds::OnDestroy()
{
    // Each pointer is cleared only while it still refers to this object, so a service installed
    // later stays in place.
    if (AdService::current == this)
        AdService::current = nullptr;
    if (instance == this)
        instance = nullptr;
}

bool StandInAds::IsRewardedVideoAvailable() const
{
    // An open interstitial also makes videos unavailable, since both share the one card.
    return videoReady && card_ == Card::None;
}

void StandInAds::ShowRewardedVideo(const std::string& placement, const std::string& rewardName, int rewardAmount,
                                   std::function<void(const std::string&, int)> onResult,
                                   std::function<void()> onClosed)
{
    if (!IsRewardedVideoAvailable()) {
        // Nothing to show: no reward, closed at once.
        engine::Log::Info("rewarded video " + placement + " not shown: none ready");
        Analytics::AdvertisingEvent("rewardVideo", std::string(TIMEOUT_TAG) + "NoReward");
        // Amount 0 stands for no reward. Both callbacks run inside this call, before it returns.
        if (onResult)
            onResult(rewardName, 0);
        if (onClosed)
            onClosed();
        return;
    }
    placement_ = placement;
    rewardName_ = rewardName;
    rewardAmount_ = rewardAmount;
    onResult_ = std::move(onResult);
    onClosed_ = std::move(onClosed);
    ++videosShown;
    Open(Card::Video, videoSeconds);
}

bool StandInAds::ShowInterstitial()
{
    // Cleared first, so that an earlier refusal's reason does not remain after a successful show.
    lastInterResult.clear();
    if (card_ != Card::None || !interstitialLoaded) {
        lastInterResult = "ShowAd() skipped because ";
        if (card_ != Card::None)
            lastInterResult += "Ad already open ";
        if (!interstitialLoaded)
            lastInterResult += "Ad Not loaded";
        Analytics::AdvertisingEvent("Interstitial",
                                    std::string("NotShown ") + (ZindleConnectivity::Reachable() ? "Online" : "Offline"));
        return false;
    }
    ++interstitialsShown;
    Analytics::AdvertisingEvent("Interstitial", "Shown");
    Analytics::InterstitialAdSuccess();
    Open(Card::Interstitial, interstitialSeconds);
    return true;
}

bool StandInAds::IsInterstitialClosed() const
{
    return card_ != Card::Interstitial;
}

void StandInAds::AbandonInterstitial()
{
    // A video is left alone here, as closing it would pay its reward early.
    if (card_ == Card::Interstitial)
        Close();
}

void StandInAds::Open(Card card, float seconds)
{
    card_ = card;
    // A negative duration stores -1, which Update takes as no end time. Otherwise 2 seconds asked
    // for at clock 10 end the card at 12.
    endsAt_ = seconds < 0.0f ? -1.0 : engine::Time::UnscaledTimeAsDouble() + seconds;
    if (!overlay_) {
        // A canvas of its own above every screen, on the global object so
        // it outlasts the scene.
        overlay_ = engine::GameObject::Create("HouseAd", transform());
        overlay_->AddComponent<engine::RectTransform>();
        auto* canvas = overlay_->AddComponent<engine::Canvas>();
        canvas->SetSortingOrder(1000);
        canvas->SetReferenceResolution({1280.0f, 720.0f});
        canvas->SetMatchWidthOrHeight(0.5f);
        engine::GameObject* card = RunOverlays::Fill("Card", overlay_->transform(), engine::Color(0.08f, 0.1f, 0.16f, 1.0f), true);
        engine::GameObject* mark = RunOverlays::Panel("Mark", card->transform(), {0.5f, 0.55f}, {240.0f, 240.0f},
                                                      engine::Color(0.98f, 0.62f, 0.16f, 1.0f));
        (void)mark;
        engine::GameObject* count = RunOverlays::Panel("Count", card->transform(), {0.5f, 0.2f}, {200.0f, 80.0f},
                                                       engine::Color(0, 0, 0, 0));
        countdown_ = RunOverlays::Label("Text", count->transform(), 48);
    }
    overlay_->SetActive(true);
}

void StandInAds::Close()
{
    const Card was = card_;
    // Reset before the callbacks run, so one that asks for another ad does not find this card
    // still open.
    card_ = Card::None;
    if (overlay_)
        overlay_->SetActive(false);
    if (was != Card::Video)
        return;
    // The reward first, then the closing, as an ad network reports them.
    auto result = std::move(onResult_);
    auto closed = std::move(onClosed_);
    // A moved-from std::function has an unspecified value, hence the explicit null. Doing it
    // before the calls keeps the pair that a callback stores by starting another video.
    onResult_ = nullptr;
    onClosed_ = nullptr;
    // A video that paid out holds back the next interstitial.
    if (rewardAmount_ > 0) {
        InterstitialPacing::DelayInterstitialAd();
        Analytics::AdvertisingEvent("rewardVideo", std::string(MEDIATION_TAG) + "Reward" + rewardName_ +
                                                       std::to_string(rewardAmount_));
        Analytics::RewardAdSuccess(placement_);
    } else {
        Analytics::AdvertisingEvent("rewardVideo", std::string(MEDIATION_TAG) + "NoReward");
    }
    if (result)
        result(rewardName_, rewardAmount_);
    if (closed)
        closed();
}

void StandInAds::Update()
{
    if (card_ == Card::None || endsAt_ < 0.0)
        return;
    const double left = endsAt_ - engine::Time::UnscaledTimeAsDouble();
    // Rounding up shows 2 with 1.2 seconds left, and 0 only once time is up; the max hides a late
    // frame's negative remainder.
    if (countdown_)
        countdown_->SetText(Translation::FormatText("{0}", {static_cast<int>(std::ceil(std::max(0.0, left)))}));
    if (left <= 0.0)
        Close();
}

} // namespace korvan
