/*
 * Shows house ad cards over the game and carries the screens' ad requests to the mediation front.
 * A show request leaves through AdMediation, Present puts up a card, and Update counts it down
 * until Close takes it away. Displayed, reward and hidden events go back through the SDK's report
 * calls. card_ is the shared state: it says which card is up and keeps a second one from opening.
 */
#include "flow/StandInAds.h"

#include <cmath>

#include "core/Global.h"
#include "flow/InterstitialPacing.h"
#include "flow/RunOverlays.h"
#include "engine/base/Log.h"
#include "online/AdMediation.h"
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
    if (instance)
        return instance;
    Global* global = Global::instance();
    if (!global)
        return nullptr;
    // Awake registers the new component in instance, which later calls then return.
    return global->gameObject()->AddComponent<StandInAds>();
}

void StandInAds::Awake()
{
    instance = this;
    AdService::current = this;
    platform::AdMediationSdk::SetPresenter(this);
}

void StandInAds::OnDestroy()
{
    // Each registration is cleared only while it still points here, so one that has since been
    // taken over by another object stays in place.
    if (platform::AdMediationSdk::presenter() == this)
        platform::AdMediationSdk::SetPresenter(nullptr);
    if (AdService::current == this)
        AdService::current = nullptr;
    if (instance == this)
        instance = nullptr;
}

bool StandInAds::IsRewardedVideoAvailable() const
{
    return AdMediation::IsRewardedVideoAvailable();
}

void StandInAds::ShowRewardedVideo(const std::string& placement, const std::string& rewardName, int rewardAmount,
                                   std::function<void(const std::string&, int)> onResult,
                                   std::function<void()> onClosed)
{
    // The result callback is wrapped to add the pacing step, while onClosed passes through
    // unchanged. The pacing is set before the caller's callback runs and also applies when that
    // callback is empty.
    AdMediation::ShowRewardedVideo(
        [onResult = std::move(onResult)](const std::string& name, int amount) {
            // A video that paid out holds back the next interstitial.
            if (name != AdMediation::NO_REWARD)
                InterstitialPacing::DelayInterstitialAd();
            if (onResult)
                onResult(name, amount);
        },
        std::move(onClosed), placement, rewardName, rewardAmount);
}

bool StandInAds::HasFill(platform::AdMediationSdk::Format format) const
{
    return format == platform::AdMediationSdk::Format::Rewarded ? videoReady : interstitialLoaded;
}

bool StandInAds::Present(platform::AdMediationSdk::Format format, const std::string& placement)
{
    // Refusing comes before the counters and the displayed report, so a rejected show leaves no
    // trace in either.
    if (card_ != Card::None) {
        engine::Log::Info("house ad " + placement + " not shown: a card is up");
        return false;
    }
    if (format == platform::AdMediationSdk::Format::Rewarded) {
        ++videosShown;
        Open(Card::Video, videoSeconds);
    } else {
        ++interstitialsShown;
        Open(Card::Interstitial, interstitialSeconds);
    }
    // Reported after Open, so showing() is already true for whoever reacts to it.
    platform::AdMediationSdk::ReportDisplayed(format);
    return true;
}

void StandInAds::AbandonInterstitial()
{
    // Closing as unfinished reports hidden without a reward; a video card stays up.
    if (card_ == Card::Interstitial)
        Close(false);
}

void StandInAds::Open(Card card, float seconds)
{
    card_ = card;
    // A negative length stores -1, which Update reads as no end. Otherwise the end is on the
    // unscaled clock, so slowing or pausing game time doesn't hold the card: opened at 10.0 for 2
    // seconds, it ends at 12.0.
    endsAt_ = seconds < 0.0f ? -1.0 : engine::Time::UnscaledTimeAsDouble() + seconds;
    // Built at the first card and reused afterwards, since Close only deactivates it.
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

void StandInAds::Close(bool finished)
{
    // The kind is kept in was because card_ is cleared before the reports go out; a listener that
    // asks for another card from within them is not refused by Present.
    const Card was = card_;
    card_ = Card::None;
    if (overlay_)
        overlay_->SetActive(false);
    using Sdk = platform::AdMediationSdk;
    const Sdk::Format format = was == Card::Video ? Sdk::Format::Rewarded : Sdk::Format::Interstitial;
    // A video watched to its end earns its reward, then closes.
    if (finished && was == Card::Video)
        Sdk::ReportReward(format);
    Sdk::ReportHidden(format);
}

void StandInAds::Update()
{
    if (card_ == Card::None || endsAt_ < 0.0)
        return;
    const double left = endsAt_ - engine::Time::UnscaledTimeAsDouble();
    // Rounded up, so 1.2 seconds left reads 2; the clamp keeps a late frame from showing a
    // negative number.
    if (countdown_)
        countdown_->SetText(Translation::FormatText("{0}", {static_cast<int>(std::ceil(std::max(0.0, left)))}));
    if (left <= 0.0)
        Close(true);
}

} // namespace korvan
