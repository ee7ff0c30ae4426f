/*
 * Reads four ad settings through DeploymentSetting::Read, giving each call the names to look up, a
 * form check and the wording of the expected form. The three public checks share AllOf. The two
 * keys come back as optionals, while the two unit ids fall back to the SDK wrapper's house
 * constants, so their callers always receive a text.
 */
#include "online/AdSettings.h"

#include <cctype>

#include "online/DeploymentSetting.h"
#include "platform/AdMediationSdk.h"

namespace korvan {

namespace {

bool AllOf(std::string_view text, size_t length, bool (*allowed)(unsigned char))
{
    // The whole text must fit: a key with one line end after its 86 characters has length 87 and
    // fails.
    if (text.size() != length)
        return false;
    // The cast matters: the <cctype> tests are undefined for a negative char, which a byte above
    // 127 can be.
    for (char c : text)
        if (!allowed(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool KeyChar(unsigned char c)
{
    return std::isalnum(c) || c == '-' || c == '_';
}

bool HexChar(unsigned char c)
{
    return std::isxdigit(c) != 0;
}

} // namespace

bool AdSettings::IsValidSdkKey(std::string_view key)
{
    return AllOf(key, SDK_KEY_LENGTH, KeyChar);
}

bool AdSettings::IsValidNetworkAppKey(std::string_view key)
{
    return AllOf(key, NETWORK_APP_KEY_LENGTH, HexChar);
}

bool AdSettings::IsValidAdUnitId(std::string_view id)
{
    return AllOf(id, AD_UNIT_ID_LENGTH, HexChar);
}

std::optional<std::string> AdSettings::SdkKey()
{
    return DeploymentSetting::Read(SDK_KEY_SETTING, SDK_KEY_FILE, IsValidSdkKey, "ads: the value",
                                   "86 letters, digits, '-' and '_'");
}

std::optional<std::string> AdSettings::NetworkAppKey()
{
    return DeploymentSetting::Read(NETWORK_APP_KEY_SETTING, NETWORK_APP_KEY_FILE, IsValidNetworkAppKey,
                                   "ads: the value", "8 hex digits");
}

std::string AdSettings::RewardedAdUnitId()
{
    return DeploymentSetting::Read(REWARDED_UNIT_SETTING, REWARDED_UNIT_FILE, IsValidAdUnitId, "ads: the value",
                                   "16 hex digits")
        .value_or(platform::AdMediationSdk::HOUSE_REWARDED_UNIT);
}

std::string AdSettings::InterstitialAdUnitId()
{
    return DeploymentSetting::Read(INTERSTITIAL_UNIT_SETTING, INTERSTITIAL_UNIT_FILE, IsValidAdUnitId,
                                   "ads: the value", "16 hex digits")
        .value_or(platform::AdMediationSdk::HOUSE_INTERSTITIAL_UNIT);
}

} // namespace korvan
