/*
 * Turns the ad SDK's callbacks into static flags and one semaphore that callers poll. LoadAd
 * creates adClosed and requests an ad, ShowAd marks it as showing, the hidden handler signals
 * adClosed, and the next IsClosed takes that signal and loads again if autoLoadNextAd is set.
 * Failures pass through RecordFailure and schedule another LoadAd. LoadAd has to get as far as
 * creating adClosed before the first ShowAd, because without it IsClosed stays false once an ad is
 * showing.
 */
#include "online/InterstitialAd.h"

#include "engine/scene/Task.h"
#include "online/AdMediation.h"
#include "online/AdsDebugger.h"
#include "online/Analytics.h"
#include "online/ZindleConnectivity.h"
#include "platform/AdMediationSdk.h"

namespace korvan {

using Sdk = platform::AdMediationSdk;

std::string InterstitialAd::interstitialAdUnitId;
bool InterstitialAd::adShowing = false;
std::unique_ptr<Global::Semaphore> InterstitialAd::adClosed;
bool InterstitialAd::failedToLoad = false;
int InterstitialAd::failedToLoadError = -1;
bool InterstitialAd::autoLoadNextAd = false;
bool InterstitialAd::loadingAdAlready = false;
InterstitialAd::Observer InterstitialAd::OnTryShowVideo;
InterstitialAd::Observer InterstitialAd::OnDidStartVideo;
InterstitialAd::Observer InterstitialAd::OnDidFinishVideo;

void InterstitialAd::LoadAd()
{
    if (!AdMediation::bNetworkStarted) {
        AdMediation::_Init();
        return;
    }
    // While an ad is open the request is only remembered; IsClosed carries it out when it consumes
    // the closing signal.
    if (!IsClosed()) {
        autoLoadNextAd = true;
        return;
    }
    if (!adClosed)
        adClosed = std::make_unique<Global::Semaphore>();
    if (IsLoaded())
        return;
    failedToLoad = false;
    RequestLoad();
}

// loadingAdAlready lets one request run at a time; the SDK handlers clear it when a load ends
// either way.
void InterstitialAd::RequestLoad()
{
    if (loadingAdAlready)
        return;
    if (!interstitialAdUnitId.empty())
        Sdk::LoadInterstitial(interstitialAdUnitId);
    loadingAdAlready = true;
}

bool InterstitialAd::IsLoaded()
{
    return !interstitialAdUnitId.empty() && Sdk::IsInterstitialReady(interstitialAdUnitId);
}

bool InterstitialAd::ShowAd()
{
    if (OnTryShowVideo)
        OnTryShowVideo();
    // Asking IsClosed has effects: it may consume the closing signal and start the next load, so
    // its answer is taken once and reused below.
    const bool closed = IsClosed();
    const bool loaded = IsLoaded();
    if (closed && loaded) {
        // A signal left by a failure while nothing showed belongs to no
        // interstitial: this one is closed only once it reports so.
        if (adClosed)
            adClosed->TryAcquire();
        if (!interstitialAdUnitId.empty())
            Sdk::ShowInterstitial(interstitialAdUnitId);
        if (OnDidStartVideo)
            OnDidStartVideo();
        adShowing = true;
        Analytics::AdvertisingEvent("Interstitial", "Shown");
        Analytics::InterstitialAdSuccess();
        AdsDebugger::lastInterResult = "";
        return true;
    }
    std::string skipped = "ShowAd() skipped because ";
    if (!closed)
        skipped += "Ad already open ";
    if (!loaded)
        skipped += "Ad Not loaded";
    AdsDebugger::lastInterResult = skipped;
    // Analytics gets the cause plus the connection state, such as "LoadFailure (7) Online" for
    // error code 7, or "NotShown Offline". When the network is reachable the suffix is added to
    // the lambda's copy, so LogError below stores the text without it.
    std::string reason =
        failedToLoad ? "LoadFailure (" + std::to_string(failedToLoadError) + ") " : std::string("NotShown ");
    if (ZindleConnectivity::Reachable()) {
        ZindleConnectivity::PingTest([reason](bool online) {
            Analytics::AdvertisingEvent("Interstitial", reason + (online ? "Online" : "Offline"));
        });
    } else {
        reason += "Offline";
        Analytics::AdvertisingEvent("Interstitial", reason);
    }
    LogError(reason);
    return false;
}

bool InterstitialAd::IsClosed()
{
    if (!adShowing)
        return true;
    if (!adClosed || !adClosed->TryAcquire())
        return false;
    // Cleared before LoadAd, which calls IsClosed again: the nested call then returns true at once
    // instead of looking for a second signal.
    adShowing = false;
    failedToLoad = false;
    if (autoLoadNextAd) {
        autoLoadNextAd = false;
        LoadAd();
    }
    return true;
}

void InterstitialAd::CallbacksSetup()
{
    Sdk::Handlers handlers;
    handlers.loaded = [](const std::string&) { loadingAdAlready = false; };
    handlers.loadFailed = [](const std::string&, int code) {
        loadingAdAlready = false;
        RecordFailure(code);
        RetryLoad();
    };
    // A failed display shares the load failure path, so its Release also lets IsClosed end an ad
    // that ShowAd had marked as showing.
    handlers.displayFailed = handlers.loadFailed;
    handlers.hidden = [](const std::string&) {
        loadingAdAlready = false;
        // The next load starts here already; the LoadAd that IsClosed later makes finds it loaded
        // or in progress and sends no second request.
        autoLoadNextAd = true;
        RequestLoad();
        if (adClosed)
            adClosed->Release();
    };
    handlers.displayed = [](const std::string&) {
        if (OnDidFinishVideo)
            OnDidFinishVideo();
    };
    Sdk::SetInterstitialHandlers(std::move(handlers));
}

void InterstitialAd::RecordFailure(int code)
{
    autoLoadNextAd = true;
    failedToLoad = true;
    failedToLoadError = code;
    loadingAdAlready = false;
    if (adClosed)
        adClosed->Release();
}

// The ping's answer is ignored; it merely delays the start of the short wait until the test has
// finished.
void InterstitialAd::RetryLoad()
{
    if (ZindleConnectivity::Reachable()) {
        ZindleConnectivity::PingTest([](bool) {
            Global::After(engine::WaitSeconds(RETRY_ONLINE_SECONDS), [] { LoadAd(); });
        });
    } else {
        Global::After(engine::WaitSeconds(RETRY_OFFLINE_SECONDS), [] { LoadAd(); });
    }
}

void InterstitialAd::LogError(const std::string& text)
{
    AdsDebugger::lastError = text;
}

void InterstitialAd::ResetForTesting()
{
    interstitialAdUnitId.clear();
    adShowing = false;
    adClosed.reset();
    failedToLoad = false;
    failedToLoadError = -1;
    autoLoadNextAd = false;
    loadingAdAlready = false;
    OnTryShowVideo = nullptr;
    OnDidStartVideo = nullptr;
    OnDidFinishVideo = nullptr;
}

} // namespace korvan
