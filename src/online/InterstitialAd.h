#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/Global.h"

namespace korvan {

// The static front over the ad mediation SDK's interstitials: keeps one
// loaded, shows it between runs, reports its closing through an auto-reset
// handle that IsClosed consumes, and retries failed loads (3 s after the
// connectivity test answers, 30 s without a network).
class InterstitialAd {
public:
    using Observer = std::function<void()>;

    static constexpr float RETRY_ONLINE_SECONDS = 3.0f;
    static constexpr float RETRY_OFFLINE_SECONDS = 30.0f;

    static std::string interstitialAdUnitId;
    static bool adShowing;
    static std::unique_ptr<Global::Semaphore> adClosed;
    static bool failedToLoad;
    static int failedToLoadError;
    static bool autoLoadNextAd;
    static bool loadingAdAlready;
    static Observer OnTryShowVideo;
    static Observer OnDidStartVideo;
    static Observer OnDidFinishVideo;

    static void LoadAd();
    static bool ShowAd();
    static bool IsClosed();
    static bool IsLoaded();
    static void CallbacksSetup();
    static void CleanUp() {}
    static void LogError(const std::string& text);

    static void ResetForTesting();

private:
    static void RequestLoad();
    static void RecordFailure(int code);
    static void RetryLoad();
};

} // namespace korvan
