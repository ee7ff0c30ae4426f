#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/Component.h"
#include "platform/AttributionSdk.h"

namespace engine {
class GameObject;
}

namespace korvan {

// The wrapper of the install-attribution SDK: starts it at start-up, sends
// it the generic event every analytics event is mirrored to and a few events
// built on the SDK's predefined names, and receives its callbacks on the
// global object (none of which the game acts on). It sends its queue when
// the application goes to the background and when it quits.
//
// The developer key and the package name are deployment settings, never
// built in: the KORVAN_ATTRIBUTION_KEY environment variable or the file
// "attribution.key" in the data folder (22 letters and digits; without one
// the SDK stays off), and KORVAN_PACKAGE_NAME (default: the app's own).
class ZindleAttribution : public engine::Component, public platform::AttributionSdk::Receiver {
public:
    static constexpr const char* DEV_KEY_SETTING = "KORVAN_ATTRIBUTION_KEY";
    static constexpr const char* DEV_KEY_FILE = "attribution.key";
    static constexpr const char* PACKAGE_NAME_SETTING = "KORVAN_PACKAGE_NAME";
    static constexpr size_t DEV_KEY_LENGTH = 22;

    static ZindleAttribution* instance;

    // The developer key of the settings; none when unset or not 22 letters
    // and digits (a warning names the setting, never the value).
    static std::optional<std::string> DeveloperKey();
    static bool IsValidDeveloperKey(std::string_view key);
    // The package name of the settings.
    static std::string PackageName();

    // Sets the SDK's developer key, adds the wrapper to the global object
    // (named "Global", the receiver of the SDK's callbacks), sets the app id
    // to the package name, asks for conversion data for "Global" and starts
    // the SDK. The other platform's app id is not used.
    static ZindleAttribution* Setup(engine::GameObject& global, std::string_view developerKey,
                                    std::string_view otherPlatformAppId, std::string_view packageName);

    // The SDK's rich event with that name and map, unchanged (also empty).
    static void Event(std::string_view name, const platform::AttributionSdk::Map& values);
    // The predefined purchase event: currency, revenue (the price with two
    // decimals), quantity and content id. A price that is not a number is
    // refused with a warning.
    static void PurchaseEvent(std::string_view productId, std::string_view currencyCode, std::string_view price,
                              std::string_view quantity);
    static void ScoreEvent(std::string_view level, std::string_view score);
    static void AchievementEvent(std::string_view description);
    static void WatchRewardAdEvent(std::string_view placement, bool success);

    // The price text with exactly two decimals ('.' as the point); none
    // when it is not a number.
    static std::optional<std::string> RevenueText(std::string_view price);

    // SDK callbacks: received and ignored.
    void OnConversionDataSuccess(const std::string& data) override;
    void OnConversionDataFail(const std::string& error) override;
    void OnAppOpenAttribution(const std::string& data) override;
    void OnAppOpenAttributionFailure(const std::string& error) override;
    int callbacksReceived() const { return callbacksReceived_; }

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    int callbacksReceived_ = 0;
};

} // namespace korvan
