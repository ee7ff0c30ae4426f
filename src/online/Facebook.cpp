/*
 * Builds URL-encoded forms about the app, posts them to an activities address, and loads a web
 * picture into an image. A launch runs in steps: OnLaunch looks for the stored install flag, the
 * advertising id arrives through a callback, and OnLaunchReportToFacebook then encodes and sends
 * the forms. On a new install the launch post waits for the outcome of the install post. The flag
 * in Prefs is what carries over from one run to the next.
 */
#include "online/Facebook.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>

#include "engine/base/Clock.h"
#include "engine/io/Prefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/UICanvas.h"
#include "engine/ui/Image.h"
#include "online/CloudConfig.h"
#include "online/ZindleHttp.h"
#include "platform/ApplicationInfo.h"
#include "platform/DeviceIds.h"
#include "ui/BaseAsyncResourceImageLoader.h"

namespace korvan {

engine::Hook<void(const std::string&, std::function<void(const std::vector<std::string>&)>)> Facebook::registerDeeplink;

Facebook& Facebook::instance()
{
    static Facebook facebook;
    return facebook;
}

std::string Facebook::ActivitiesUrl(const std::string& appId)
{
    // An empty setting counts as unset; both fall back to DEFAULT_HOST.
    const char* host = std::getenv(HOST_SETTING);
    return std::string(host && *host ? host : DEFAULT_HOST) + "/" + CloudConfig::EscapeDataString(appId) + "/activities";
}

std::string Facebook::Encode(const Form& form)
{
    std::string out;
    for (const auto& [key, value] : form) {
        // Each pair adds at least its "=", so out is empty only before the first one. The pairs
        // (a, 1) and (b, 2) give a=1&b=2.
        if (!out.empty())
            out.push_back('&');
        out += CloudConfig::EscapeDataString(key) + "=" + CloudConfig::EscapeDataString(value);
    }
    return out;
}

void Facebook::FillFacebookTrackingData(Form& form, const std::string& advertisingId, bool trackingEnabled) const
{
    // With tracking off the id field is left out altogether, not sent empty.
    if (trackingEnabled)
        form.emplace_back("advertiser_id", advertisingId);
    form.emplace_back("advertiser_tracking_enabled", trackingEnabled ? "1" : "0");
    form.emplace_back("application_tracking_enabled", "1");
    form.emplace_back("bundle_id", platform::ApplicationInfo::PackageName());
    form.emplace_back("bundle_version", platform::ApplicationInfo::Version());
    form.emplace_back("bundle_short_version", platform::ApplicationInfo::Version());
}

Facebook::Form Facebook::InstallForm(const std::string& advertisingId, bool trackingEnabled) const
{
    Form form;
    FillFacebookTrackingData(form, advertisingId, trackingEnabled);
    form.emplace_back("event", "MOBILE_APP_INSTALL");
    return form;
}

Facebook::Form Facebook::LaunchForm(const std::string& advertisingId, bool trackingEnabled) const
{
    Form form;
    FillFacebookTrackingData(form, advertisingId, trackingEnabled);
    form.emplace_back("event", "CUSTOM_APP_EVENTS");
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(engine::Clock::UtcNow().time_since_epoch());
    // The value is JSON text, an array with one event, held in a single form field; Encode later
    // escapes it like the other values.
    form.emplace_back("custom_events", "[{\"_eventName\":\"fb_mobile_activate_app\",\"_logTime\":" +
                                           std::to_string(seconds.count()) + "}]");
    return form;
}

void Facebook::OnLaunch(const std::string& appId)
{
    // Read before the asynchronous request and captured by value; only the key's presence counts,
    // not its number.
    const bool newInstall = !engine::Prefs::HasKey(INSTALLED_SETTING);
    platform::DeviceIds::RequestAdvertisingIdentifier(
        [appId, newInstall](const std::string& id, bool tracking, const std::string&) {
            instance().OnLaunchReportToFacebook(appId, newInstall, id, tracking);
        });
}

void Facebook::OnLaunchReportToFacebook(const std::string& appId, bool newInstall, const std::string& advertisingId,
                                        bool trackingEnabled)
{
    const std::string url = ActivitiesUrl(appId);
    // Encoded now, so the logged time is that of the report even when the post waits for the
    // install reply. The lambda below holds copies because it may run after this function has
    // returned.
    const std::string launch = Encode(LaunchForm(advertisingId, trackingEnabled));
    auto sendLaunch = [url, launch] {
        ZindleHttp::Request("POST", url, launch, std::string("application/x-www-form-urlencoded"));
    };
    if (!newInstall) {
        sendLaunch();
        return;
    }
    auto install = ZindleHttp::Request("POST", url, Encode(InstallForm(advertisingId, trackingEnabled)),
                                       std::string("application/x-www-form-urlencoded"));
    install->onResponse = [sendLaunch](ZindleHttp& exchange) {
        // Any reply counts as delivered; a transport failure reports the
        // install again next launch.
        if (exchange.response)
            engine::Prefs::SetInt(INSTALLED_SETTING, 1);
        // Outside the check, so the launch is posted even when the install got no response.
        sendLaunch();
    };
}

void Facebook::RegisterDeeplinkHandlers()
{
    registerDeeplink.Invoke(DEEPLINK_COMMAND, [](const std::vector<std::string>& args) {
        // Only looks whether a token came; nothing more is done with it.
        for (const std::string& a : args)
            if (a == "token")
                return;
    });
}

void Facebook::LoadFacebookAvatar(const std::string& pictureUrl, engine::Image* image)
{
    // The image may be destroyed while the download runs, so the callback holds a Ref and gives up
    // when Get returns null.
    engine::Ref<engine::Image> target(image);
    auto download = ZindleHttp::Request("GET", pictureUrl, std::map<std::string, std::string>{});
    download->onResponse = [target](ZindleHttp& exchange) {
        engine::Image* img = target.Get();
        if (!img)
            return;
        // Bytes win over text; with neither, Decode gets an empty vector.
        const std::vector<uint8_t> bytes = exchange.bytes ? *exchange.bytes
                                           : exchange.text ? std::vector<uint8_t>(exchange.text->begin(), exchange.text->end())
                                                           : std::vector<uint8_t>{};
        if (auto picture = BaseAsyncResourceImageLoader::Decode(bytes))
            img->SetImage(picture);
        // Runs even when nothing was decoded; the image then keeps the picture it had.
        img->gameObject()->SetActive(true);
    };
}

} // namespace korvan
