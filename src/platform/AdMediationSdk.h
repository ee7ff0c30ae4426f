#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The ad mediation SDK: its key and the second network's app key, the
// age-restricted-user flag, initialisation, rewarded ads and interstitials
// by ad unit id with their events, and its own mediation debugger. Events
// are queued and delivered on the main thread by DispatchEvents (called
// once a frame), never from inside a request.
//
// Desktop stand-in: no ad network. Its ads are house ads that the game's
// presenter shows as cards over the game: a load is filled while a
// presenter is installed and holds an ad of that format (otherwise it fails
// with NO_FILL), and the presenter reports the card displayed, the reward
// earned and the card hidden.
class AdMediationSdk {
public:
    enum class Format { Rewarded, Interstitial };

    // Error codes of the failure events.
    static constexpr int NO_FILL = 204;
    static constexpr int NOT_INITIALIZED = -1;
    static constexpr int NOT_READY = -24;
    static constexpr int PRESENTATION_FAILED = -23;

    // The ad unit ids of the house ads, served whatever the settings.
    static constexpr const char* HOUSE_REWARDED_UNIT = "house-rewarded";
    static constexpr const char* HOUSE_INTERSTITIAL_UNIT = "house-interstitial";

    // Shows the house ads.
    class Presenter {
    public:
        virtual ~Presenter() = default;
        virtual bool HasFill(Format format) const = 0;
        // Puts a card up (false when it cannot); the card reports back
        // through ReportDisplayed, ReportReward and ReportHidden.
        virtual bool Present(Format format, const std::string& placement) = 0;
    };

    // The event handlers of one format (rewardReceived: rewarded only).
    struct Handlers {
        std::function<void(const std::string& unit)> loaded;
        std::function<void(const std::string& unit, int code)> loadFailed;
        std::function<void(const std::string& unit, int code)> displayFailed;
        std::function<void(const std::string& unit)> displayed;
        std::function<void(const std::string& unit)> hidden;
        std::function<void(const std::string& unit, const std::string& label, int amount)> rewardReceived;
    };

    static void SetSdkKey(std::string_view key);
    static const std::string& SdkKey();
    static void SetNetworkAppKey(std::string_view key);
    static const std::string& NetworkAppKey();
    static void SetIsAgeRestrictedUser(bool restricted);
    // Unset until the game sets it.
    static std::optional<bool> IsAgeRestrictedUser();

    static void SetRewardedHandlers(Handlers handlers);
    static void SetInterstitialHandlers(Handlers handlers);

    // Starts the SDK; `done` is delivered as an event.
    static void Initialize(std::function<void()> done);
    static bool IsInitialized();

    static void LoadRewardedAd(const std::string& unit);
    static bool IsRewardedAdReady(const std::string& unit);
    static void ShowRewardedAd(const std::string& unit, const std::string& placement);
    static void LoadInterstitial(const std::string& unit);
    static bool IsInterstitialReady(const std::string& unit);
    static void ShowInterstitial(const std::string& unit);

    static void ShowMediationDebugger();
    static int mediationDebuggerOpened();

    // Main thread, once a frame: delivers the queued events in order
    // (events queued by a handler wait for the next call).
    static void DispatchEvents();

    // The presenter's side.
    static void SetPresenter(Presenter* presenter);
    static Presenter* presenter();
    static void ReportDisplayed(Format format);
    static void ReportReward(Format format);
    static void ReportHidden(Format format);

    // Back to a fresh process.
    static void Reset();
};

} // namespace platform
