#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvan {

// The ad layer's deployment settings, never built in: each is an
// environment variable or, when that is unset, a file in the data folder,
// checked for its form. A value of the wrong form is ignored with a warning
// that names the setting, never the value.
//
//   KORVAN_AD_SDK_KEY            / "ads-sdk.key"          86 letters, digits, '-' and '_'
//   KORVAN_AD_NETWORK_APP_KEY    / "ads-network.key"      8 hex digits
//   KORVAN_AD_REWARDED_UNIT      / "ads-rewarded.unit"    16 hex digits
//   KORVAN_AD_INTERSTITIAL_UNIT  / "ads-interstitial.unit" 16 hex digits
//
// Without a unit id the ad layer uses the house ad units, so the game still
// shows its own house ads.
class AdSettings {
public:
    static constexpr const char* SDK_KEY_SETTING = "KORVAN_AD_SDK_KEY";
    static constexpr const char* SDK_KEY_FILE = "ads-sdk.key";
    static constexpr const char* NETWORK_APP_KEY_SETTING = "KORVAN_AD_NETWORK_APP_KEY";
    static constexpr const char* NETWORK_APP_KEY_FILE = "ads-network.key";
    static constexpr const char* REWARDED_UNIT_SETTING = "KORVAN_AD_REWARDED_UNIT";
    static constexpr const char* REWARDED_UNIT_FILE = "ads-rewarded.unit";
    static constexpr const char* INTERSTITIAL_UNIT_SETTING = "KORVAN_AD_INTERSTITIAL_UNIT";
    static constexpr const char* INTERSTITIAL_UNIT_FILE = "ads-interstitial.unit";

    static constexpr size_t SDK_KEY_LENGTH = 86;
    static constexpr size_t NETWORK_APP_KEY_LENGTH = 8;
    static constexpr size_t AD_UNIT_ID_LENGTH = 16;

    static bool IsValidSdkKey(std::string_view key);
    static bool IsValidNetworkAppKey(std::string_view key);
    static bool IsValidAdUnitId(std::string_view id);

    // The settings' values; none when unset or of the wrong form.
    static std::optional<std::string> SdkKey();
    static std::optional<std::string> NetworkAppKey();
    // The setting, else the house ad unit.
    static std::string RewardedAdUnitId();
    static std::string InterstitialAdUnitId();

};

} // namespace korvan
