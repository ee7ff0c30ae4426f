/*
 * Passes the game's events to the attribution SDK, with helpers that shape purchases, scores,
 * achievements and rewarded ads into its name-and-map form. Setup gives the SDK its keys and makes
 * the wrapper component, whose Awake registers it as receiver of the SDK's callbacks. The event
 * helpers are static and end in Event, so they need no instance. Queued events are sent when the
 * application pauses or quits.
 */
#include "online/ZindleAttribution.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "online/DeploymentSetting.h"
#include "platform/ApplicationInfo.h"

namespace korvan {

// Set by the first wrapper to awake and cleared when that same wrapper is destroyed; Setup reuses
// it instead of adding a second component.
ZindleAttribution* ZindleAttribution::instance = nullptr;

bool ZindleAttribution::IsValidDeveloperKey(std::string_view key)
{
    if (key.size() != DEV_KEY_LENGTH)
        return false;
    // isalnum is undefined for negative values, which a plain char above 127 can have, hence the
    // cast to unsigned char.
    for (char c : key)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::optional<std::string> ZindleAttribution::DeveloperKey()
{
    return DeploymentSetting::Read(DEV_KEY_SETTING, DEV_KEY_FILE, IsValidDeveloperKey, "attribution: the developer key",
                                   std::to_string(DEV_KEY_LENGTH) + " letters and digits");
}

std::string ZindleAttribution::PackageName()
{
    // A variable that is set but empty counts as unset, so the application's own package name is
    // used.
    if (const char* env = std::getenv(PACKAGE_NAME_SETTING); env && *env)
        return DeploymentSetting::Trimmed(env);
    return platform::ApplicationInfo::PackageName();
}

ZindleAttribution* ZindleAttribution::Setup(engine::GameObject& global, std::string_view developerKey,
                                            std::string_view otherPlatformAppId, std::string_view packageName)
{
    (void)otherPlatformAppId;
    platform::AttributionSdk::SetDeveloperKey(developerKey);
    // The wrapper is added before conversion data is requested, because its Awake registers the
    // receiver under the object name passed to GetConversionData. InitSdk comes last, once key,
    // app id and receiver are in place.
    ZindleAttribution* wrapper = instance ? instance : global.AddComponent<ZindleAttribution>();
    platform::AttributionSdk::SetAppId(packageName);
    platform::AttributionSdk::GetConversionData(global.name());
    platform::AttributionSdk::InitSdk(developerKey);
    return wrapper;
}

void ZindleAttribution::Event(std::string_view name, const platform::AttributionSdk::Map& values)
{
    platform::AttributionSdk::TrackRichEvent(name, values);
}

std::optional<std::string> ZindleAttribution::RevenueText(std::string_view price)
{
    float value = 0.0f;
    auto [end, ec] = std::from_chars(price.data(), price.data() + price.size(), value);
    // The whole text must be a finite number: "5" becomes "5.00", while "1,99", "$2" and an empty
    // text are refused. from_chars also accepts "inf" and "nan", which is why isfinite is tested.
    if (ec != std::errc() || end != price.data() + price.size() || !std::isfinite(value))
        return std::nullopt;
    // 64 characters are enough: the largest float has 39 digits before the point, and a sign, the
    // point and two decimals make 43.
    char buffer[64];
    auto [out, ec2] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (ec2 != std::errc())
        return std::nullopt;
    return std::string(buffer, out);
}

void ZindleAttribution::PurchaseEvent(std::string_view productId, std::string_view currencyCode,
                                      std::string_view price, std::string_view quantity)
{
    // The price is converted before the event is built, so a bad one sends nothing at all; the
    // quantity is passed on as text, unchecked.
    const std::optional<std::string> revenue = RevenueText(price);
    if (!revenue) {
        engine::Log::Warning("attribution: purchase of " + std::string(productId) + " not sent: price \"" +
                             std::string(price) + "\" is not a number");
        return;
    }
    using Sdk = platform::AttributionSdk;
    Event(Sdk::EVENT_PURCHASE, {{Sdk::PARAM_CURRENCY, std::string(currencyCode)},
                                {Sdk::PARAM_REVENUE, *revenue},
                                {Sdk::PARAM_QUANTITY, std::string(quantity)},
                                {Sdk::PARAM_CONTENT_ID, std::string(productId)}});
}

void ZindleAttribution::ScoreEvent(std::string_view level, std::string_view score)
{
    using Sdk = platform::AttributionSdk;
    Event(Sdk::EVENT_LEVEL_ACHIEVED, {{Sdk::PARAM_LEVEL, std::string(level)}, {Sdk::PARAM_SCORE, std::string(score)}});
}

void ZindleAttribution::AchievementEvent(std::string_view description)
{
    using Sdk = platform::AttributionSdk;
    Event(Sdk::EVENT_ACHIEVEMENT_UNLOCKED, {{Sdk::PARAM_DESCRIPTION, std::string(description)}});
}

void ZindleAttribution::WatchRewardAdEvent(std::string_view placement, bool success)
{
    using Sdk = platform::AttributionSdk;
    Event("reward_video",
          {{Sdk::PARAM_DESCRIPTION, std::string(placement)}, {Sdk::PARAM_SUCCESS, success ? "True" : "False"}});
}

void ZindleAttribution::OnConversionDataSuccess(const std::string&)
{
    ++callbacksReceived_;
}

void ZindleAttribution::OnConversionDataFail(const std::string&)
{
    ++callbacksReceived_;
}

void ZindleAttribution::OnAppOpenAttribution(const std::string&)
{
    ++callbacksReceived_;
}

void ZindleAttribution::OnAppOpenAttributionFailure(const std::string&)
{
    ++callbacksReceived_;
}

void ZindleAttribution::Awake()
{
    // A further wrapper does not take over the instance, but it still registers as a receiver.
    if (!instance)
        instance = this;
    platform::AttributionSdk::RegisterReceiver(gameObject()->name(), this);
}

void ZindleAttribution::OnDestroy()
{
    // Unregistered first, so the SDK is not left with a pointer to a destroyed component.
    platform::AttributionSdk::UnregisterReceiver(this);
    if (instance == this)
        instance = nullptr;
}

void ZindleAttribution::OnApplicationPause(bool paused)
{
    // The call also comes on resuming, with false, when nothing is sent.
    if (paused)
        platform::AttributionSdk::Send();
}

void ZindleAttribution::OnApplicationQuit()
{
    platform::AttributionSdk::Send();
}

} // namespace korvan
