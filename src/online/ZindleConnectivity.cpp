/*
 * Holds two optional overrides, for the reachability value and the ping address, and runs the ping
 * through ZindleHttp. Without an override the defaults are computed at each call.
 */
#include "online/ZindleConnectivity.h"

#include "engine/scene/Engine.h"
#include "engine/base/MainThread.h"
#include "online/ConfigStorage.h"
#include "online/ZindleHttp.h"

namespace korvan {

namespace {
std::optional<int> reachability;
std::optional<std::string> pingUri;
} // namespace

int ZindleConnectivity::Reachability()
{
    return reachability.value_or(ReachableViaLocalAreaNetwork);
}

void ZindleConnectivity::SetReachability(std::optional<int> value)
{
    reachability = value;
}

std::string ZindleConnectivity::PingUri()
{
    // An override set to an empty text still counts as set, and PingTest then answers false
    // without a request.
    return pingUri ? *pingUri : ConfigStorage::Resolve(ConfigStorage::PING_DOCUMENT);
}

void ZindleConnectivity::SetPingUri(std::optional<std::string> uri)
{
    pingUri = std::move(uri);
}

void ZindleConnectivity::PingTest(std::function<void(bool)> callback)
{
    std::string uri = PingUri();
    if (uri.empty()) {
        // Offline: no server to ask.
        if (callback) {
            // With the engine running, the answer is posted so that the callback does not run
            // inside PingTest; otherwise it is called directly.
            if (engine::Engine::IsRunning())
                engine::MainThread::Post([callback] { callback(false); });
            else
                callback(false);
        }
        return;
    }
    auto http = ZindleHttp::Request(HttpRequest("GET", uri));
    http->onResponse = [callback](ZindleHttp& exchange) {
        // The comparison is exact, so even "47" with a line break after it fails.
        if (callback)
            callback(!exchange.errorMessage && exchange.text && *exchange.text == "47");
    };
}

} // namespace korvan
