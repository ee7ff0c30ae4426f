#include "online/AdSettings.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/base/Log.h"
#include "engine/io/AppFolders.h"
#include "platform/AdMediationSdk.h"

namespace korvan {

namespace {

std::string Trimmed(std::string text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool AllOf(std::string_view text, size_t length, bool (*allowed)(unsigned char))
{
    if (text.size() != length)
        return false;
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

std::optional<std::string> AdSettings::Read(const char* setting, const char* file, bool (*valid)(std::string_view),
                                            const char* form)
{
    std::optional<std::string> value;
    std::string source;
    if (const char* env = std::getenv(setting); env && *env) {
        value = Trimmed(env);
        source = setting;
    } else {
        const auto path = engine::AppFolders::Data() / file;
        if (std::ifstream in(path, std::ios::binary); in) {
            value = Trimmed(std::string(std::istreambuf_iterator<char>(in), {}));
            source = path.string();
        }
    }
    if (!value)
        return std::nullopt;
    if (!valid(*value)) {
        engine::Log::Warning(std::string("ads: the value in ") + source + " is not " + form + "; ignored");
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> AdSettings::SdkKey()
{
    return Read(SDK_KEY_SETTING, SDK_KEY_FILE, IsValidSdkKey, "86 letters, digits, '-' and '_'");
}

std::optional<std::string> AdSettings::NetworkAppKey()
{
    return Read(NETWORK_APP_KEY_SETTING, NETWORK_APP_KEY_FILE, IsValidNetworkAppKey, "8 hex digits");
}

std::string AdSettings::RewardedAdUnitId()
{
    return Read(REWARDED_UNIT_SETTING, REWARDED_UNIT_FILE, IsValidAdUnitId, "16 hex digits")
        .value_or(platform::AdMediationSdk::HOUSE_REWARDED_UNIT);
}

std::string AdSettings::InterstitialAdUnitId()
{
    return Read(INTERSTITIAL_UNIT_SETTING, INTERSTITIAL_UNIT_FILE, IsValidAdUnitId, "16 hex digits")
        .value_or(platform::AdMediationSdk::HOUSE_INTERSTITIAL_UNIT);
}

} // namespace korvan
