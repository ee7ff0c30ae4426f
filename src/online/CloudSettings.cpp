/*
 * Fetches remote settings on a timer and serves typed reads of the values the service has active.
 * Setup installs the transport, starts the tasks and sets the next due time; it also hooks Refresh
 * to the frame update, which calls Setup again once that time has come. Getters keep no copy but
 * ask the service on each call, so new values show from activation on, before onRefresh is raised.
 */
#include "online/CloudSettings.h"

#include <chrono>
#include <limits>
#include <memory>
#include <optional>

#include "core/Global.h"
#include "core/ZindleString.h"
#include "engine/base/Log.h"
#include "engine/scene/Task.h"
#include "online/ConfigStorage.h"
#include "online/ZindleHttp.h"

namespace korvan {

using platform::RemoteConfigService;

engine::Event<> CloudSettings::onRefresh;

namespace {

std::optional<UtcTime> nextRefresh;
std::string instanceId;
engine::EventToken frameHook = 0;

// Returned by reference so that Setup can move the due time through it.
UtcTime& Expiry()
{
    // Starts at the first use, so the first check refreshes at once.
    if (!nextRefresh)
        nextRefresh = UtcClock::Now();
    return *nextRefresh;
}

// The service reads its document through the game's HTTP exchange.
void InstallTransport()
{
    // A transport that is already installed is kept, so repeated calls of Setup do not replace it.
    if (!RemoteConfigService::HasTransport()) {
        RemoteConfigService::SetTransport([](const std::string& uri, std::function<void(std::optional<std::string>)> done) {
            auto http = ZindleHttp::Request("GET", uri, std::nullopt);
            http->onResponse = [done](ZindleHttp& exchange) {
                // An error outranks any body, and text outranks raw bytes. Each branch calls done
                // once, so the service gets an answer for every response.
                if (exchange.errorMessage)
                    done(std::nullopt);
                else if (exchange.text)
                    done(exchange.text);
                else if (exchange.bytes)
                    done(ZindleHttp::DecodeUtf8(
                        std::string_view(reinterpret_cast<const char*>(exchange.bytes->data()), exchange.bytes->size())));
                else
                    done(std::nullopt);
            };
        });
    }
    // While offline the resolved address is empty too, so each later Setup tries again and picks
    // up a storage root that was set in the meantime.
    if (RemoteConfigService::Address().empty())
        RemoteConfigService::SetAddress(ConfigStorage::Resolve(ConfigStorage::SETTINGS_DOCUMENT));
}

// The fetch is not awaited: activation follows about 5 seconds after it and the event about 5
// seconds after that, whether or not new values came.
engine::Task FetchAndActivate()
{
    RemoteConfigService::FetchAsync(CloudSettings::FETCH_MINIMUM_AGE_SECONDS);
    co_await engine::NextFrame();
    co_await engine::WaitRealSeconds(CloudSettings::ACTIVATION_DELAY_SECONDS);
    RemoteConfigService::ActivateFetched();
    co_await engine::WaitRealSeconds(CloudSettings::ACTIVATION_DELAY_SECONDS);
    CloudSettings::HandleRemoteUpdate();
}

engine::Task FetchInstanceId()
{
    auto request = RemoteConfigService::RequestInstanceIdToken();
    co_await engine::NextFrame();
    // An unfinished, cancelled or failed request leaves the former token in place; the next Setup
    // asks again.
    if (request->finished && !request->cancelled && !request->failed)
        instanceId = request->result;
}

} // namespace

void CloudSettings::Setup()
{
    InstallTransport();
    Global* global = Global::instance();
    // The due time below moves on in this case too, so the warning does not repeat every frame.
    if (!global || !global->isActiveAndEnabled()) {
        engine::Log::Warning("remote settings: no global object to run the refresh on");
    } else {
        global->StartTask(FetchAndActivate());
        global->StartTask(FetchInstanceId());
    }
    // Zero means not subscribed. Setup runs again at every refresh and must not add a second hook.
    if (frameHook == 0)
        frameHook = Global::onUpdate.Subscribe([] { CloudSettings::Refresh(); });
    // Counted from now and not from the former due time, so a long pause causes one refresh: due
    // at 12:00 but run at 12:40, the next is due at 12:55.
    Expiry() = UtcClock::Now() + std::chrono::minutes(REFRESH_MINUTES);
}

void CloudSettings::Refresh()
{
    if (HasExpired())
        Setup();
}

bool CloudSettings::HasExpired()
{
    return UtcClock::Now() >= Expiry();
}

UtcTime CloudSettings::expiry()
{
    return Expiry();
}

std::pair<RemoteConfigService::ConfigValue, bool> CloudSettings::GetConfigValue(std::string_view key)
{
    // For example "ask-for-age--android" is looked up as "ask_for_age__android".
    std::string mangled = ZindleString::Replace(key, '-', '_');
    RemoteConfigService::ConfigValue value = RemoteConfigService::GetValue(mangled);
    // A value whose source is Static counts as missing, which makes the getters return the
    // caller's default.
    bool present = value.source != RemoteConfigService::ValueSource::Static;
    return {std::move(value), present};
}

int32_t CloudSettings::GetInt(std::string_view key, int32_t defaultValue)
{
    auto [value, present] = GetConfigValue(key);
    return present ? static_cast<int32_t>(value.LongValue()) : defaultValue;
}

float CloudSettings::GetFloat(std::string_view key, float defaultValue)
{
    auto [value, present] = GetConfigValue(key);
    if (!present)
        return defaultValue;
    // A published value beyond single precision becomes an infinity rather
    // than an undefined conversion.
    double d = value.DoubleValue();
    // 1e39 becomes infinity here. A NaN fails both comparisons and passes through the last
    // conversion as NaN.
    if (d > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (d < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

std::string CloudSettings::GetString(std::string_view key, std::string_view defaultValue)
{
    auto [value, present] = GetConfigValue(key);
    return present ? value.StringValue() : std::string(defaultValue);
}

bool CloudSettings::GetBoolean(std::string_view key, bool defaultValue)
{
    auto [value, present] = GetConfigValue(key);
    return present ? value.BooleanValue() : defaultValue;
}

void CloudSettings::HandleRemoteUpdate()
{
    onRefresh.Invoke();
}

const std::string& CloudSettings::InstanceId()
{
    return instanceId;
}

void CloudSettings::ResetForTesting()
{
    nextRefresh.reset();
    instanceId.clear();
    if (frameHook != 0) {
        Global::onUpdate.Unsubscribe(frameHook);
        // Back to zero, or the next Setup would take the hook for present and never subscribe.
        frameHook = 0;
    }
}

} // namespace korvan
