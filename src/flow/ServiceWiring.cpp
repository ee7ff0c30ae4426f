/*
 * Fills the hooks the core reports through, applies the start options and creates the global
 * object, once per process. WireAtStartup sets `wired` only after the server address is accepted,
 * so a refused address leaves a later call free to try again.
 */
#include "flow/ServiceWiring.h"

#include <cstdio>

#include "flow/InterstitialPacing.h"
#include "flow/KorvanGlobal.h"
#include "flow/PlayerCloudSave.h"
#include "core/GameManager.h"
#include "core/Persist.h"
#include "online/Analytics.h"
#include "online/ConfigStorage.h"
#include "online/ZindleHttp.h"
#include "platform/Activity.h"
#include "platform/Intent.h"

namespace korvan {
namespace {
bool wired = false;
} // namespace

void ServiceWiring::WireStartupReports()
{
    GameManager::analyticsLogOnline = [] { Analytics::LogOnline(); };
    GameManager::analyticsLogStartup = [](engine::UtcDateTime created, int32_t coins) {
        Analytics::LogStartup(created, coins);
    };
    GameManager::delayInterstitialAd = [] { InterstitialPacing::DelayInterstitialAd(); };
}

bool ServiceWiring::WireAtStartup(const Options& options)
{
    if (wired)
        return true;
    // Plain assignments, so installing these a second time, or ahead of a refused address, only
    // puts the same hooks in place again.
    WireStartupReports();
    if (options.serverAddress && !ConfigStorage::SetRoot(*options.serverAddress)) {
        std::fprintf(stderr, "korvan: the server address must be an http or https address: \"%s\"\n",
                     options.serverAddress->c_str());
        return false;
    }
    // Set before KorvanGlobal::Create, so the link is already the activity's intent when the
    // global object wakes.
    if (options.deepLink) {
        platform::android::content::Intent intent(platform::android::content::Intent::ACTION_VIEW);
        intent.data = *options.deepLink;
        platform::android::app::Activity::current().setIntent(std::move(intent));
    }
    wired = true;
    // The global object's wake-up wires the services in their order.
    KorvanGlobal::Create();
    return true;
}

bool ServiceWiring::IsWired()
{
    return wired;
}

void ServiceWiring::Shutdown()
{
    ZindleHttp::AbortAll();
    PlayerCloudSave::FlushPending();
    Persist::Flush();
}

} // namespace korvan
