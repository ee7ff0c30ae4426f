#pragma once

#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "platform/AdMediationSdk.h"
#include "screens/AdService.h"

namespace engine {
class GameObject;
class Text;
} // namespace engine

namespace korvan {

// The house ads of a platform without an ad network, and the screens' ad
// contract over the ad mediation front.
//
// As the ad mediation SDK's presenter it shows its house ads as cards over
// the game: a rewarded video is a card for `videoSeconds` of real time that
// earns its reward when it runs out; an interstitial a card for
// `interstitialSeconds`. It lives on the global object, so an interstitial
// started as a run is left outlasts the scene. As the screens' AdService it
// passes every show to AdMediation, and marks the next interstitial held
// back after a video that paid out.
class StandInAds : public engine::Component, public AdService, public platform::AdMediationSdk::Presenter {
public:
    static StandInAds* instance;

    // What the house holds ready and how long each card stays up (an
    // interstitial that never closes by itself: below 0).
    bool videoReady = true;
    float videoSeconds = 2.0f;
    bool interstitialLoaded = true;
    float interstitialSeconds = 1.5f;
    int interstitialsShown = 0;
    int videosShown = 0;

    // The stand-in of the global object (added on first use); nullptr
    // without a global object.
    static StandInAds* Ensure();

    // The screens' contract.
    bool IsRewardedVideoAvailable() const override;
    void ShowRewardedVideo(const std::string& placement, const std::string& rewardName, int rewardAmount,
                           std::function<void(const std::string&, int)> onResult,
                           std::function<void()> onClosed) override;

    // The presenter's side.
    bool HasFill(platform::AdMediationSdk::Format format) const override;
    bool Present(platform::AdMediationSdk::Format format, const std::string& placement) override;

    // Takes an interstitial card down unfinished (it reports itself hidden).
    void AbandonInterstitial();

    bool showing() const { return card_ != Card::None; }

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    enum class Card { None, Interstitial, Video };
    void Open(Card card, float seconds);
    void Close(bool finished);

    Card card_ = Card::None;
    double endsAt_ = 0.0;
    engine::GameObject* overlay_ = nullptr;
    engine::Text* countdown_ = nullptr;
};

} // namespace korvan
