#pragma once

#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "screens/AdService.h"

namespace engine {
class GameObject;
class Text;
} // namespace engine

namespace korvan {

// The ad layer of a platform without an ad network: house ads shown by the
// game itself, no network involved. A rewarded video is a card over the
// game for `videoSeconds` of real time that then pays its reward; an
// interstitial is a card for `interstitialSeconds`. It lives on the global
// object, so an interstitial started as a run is left outlasts the scene.
class StandInAds : public engine::Component, public AdService {
public:
    static StandInAds* instance;

    // The network tags of the "Ad" analytics results: the house network's,
    // and the one of a video that never started.
    static constexpr const char* MEDIATION_TAG = "house";
    static constexpr const char* TIMEOUT_TAG = "timeout";

    // What the stand-in holds ready and how long each card stays up (an
    // interstitial that never closes by itself: below 0).
    bool videoReady = true;
    float videoSeconds = 2.0f;
    bool interstitialLoaded = true;
    float interstitialSeconds = 1.5f;
    // Why the last interstitial show was refused ("" when it showed).
    std::string lastInterResult;
    int interstitialsShown = 0;
    int videosShown = 0;

    // The stand-in of the global object (added on first use); nullptr
    // without a global object.
    static StandInAds* Ensure();

    // Rewarded videos.
    bool IsRewardedVideoAvailable() const override;
    void ShowRewardedVideo(const std::string& placement, const std::string& rewardName, int rewardAmount,
                           std::function<void(const std::string&, int)> onResult,
                           std::function<void()> onClosed) override;

    // Interstitials: shows one when none is up and one is loaded (true when
    // it did); closed while none is up; Abandon takes one down unfinished.
    bool ShowInterstitial();
    bool IsInterstitialClosed() const;
    void AbandonInterstitial();

    bool showing() const { return card_ != Card::None; }

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    enum class Card { None, Interstitial, Video };
    void Open(Card card, float seconds);
    void Close();

    Card card_ = Card::None;
    double endsAt_ = 0.0;
    std::string placement_;
    std::string rewardName_;
    int rewardAmount_ = 0;
    std::function<void(const std::string&, int)> onResult_;
    std::function<void()> onClosed_;
    engine::GameObject* overlay_ = nullptr;
    engine::Text* countdown_ = nullptr;
};

} // namespace korvan
