#include "flow/ScreenHooks.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "core/GameData.h"
#include "core/Global.h"
#include "engine/base/MainThread.h"
#include "online/Achievements.h"
#include "online/GameServicesManager.h"
#include "screens/HomeScreen.h"
#include "screens/SettingsScreen.h"
#include "screens/UICoins.h"
#include "screens/UIGiftTimer.h"
#include "ui/AE_CoinBling.h"
#include "ui/TranslationSwapperDatabase.h"
#include "world/CoinBlinger.h"

namespace korvan {

void ScreenHooks::Install()
{
    HomeScreen::openStorePage.Set([] { Global::GoToStore(); });
    HomeScreen::presentAvailable.Set([] { return GameData::IsLoaded() && GameData::IsPresentAvaliable(); });
    if (!SettingsScreen::restorePurchases.IsSet())
        SettingsScreen::restorePurchases.Set([](std::function<void(bool)> done) {
            // No store on this platform: nothing to restore from. Answered
            // on the next frame, as a store would.
            if (done)
                engine::MainThread::Post([done = std::move(done)] { done(false); });
        });
    // A clip's coin fly-in (AE_CoinBling): the coin counters hold until its
    // coins land, the coins start where the clip's point stands on the coin
    // canvas.
    AE_CoinBling::spawnBling.Set([](glm::vec2 worldPoint, int reward) {
        CoinBlinger* blinger = CoinBlinger::instance;
        if (!blinger || reward <= 0)
            return;
        UICoins::WaitForBling(true);
        blinger->SpawnBling(blinger->ConvertPosition(worldPoint), reward);
    });
    GameServicesManager::refreshAchievements.Set([] { Achievements::Refresh(); });
    // The game-over screen's end-of-run report sets the achievements'
    // progress and sends what rose.
    GameData::services.setAchievementComplete = [](std::string_view id, bool complete) {
        Achievements::SetProgress(std::string(id), complete);
    };
    GameData::services.setAchievementProgress = [](std::string_view id, int32_t progress, int32_t target) {
        Achievements::SetProgress(std::string(id), progress, target);
    };
    GameData::services.reportAllAchievements = [] { Achievements::ReportAll(); };
    // The gift timer counts down to the next timed present (nothing before
    // the first one).
    UIGiftTimer::timeUntilPresent = [] {
        if (!GameData::IsLoaded())
            return std::chrono::seconds(0);
        return std::chrono::duration_cast<std::chrono::seconds>(GameData::TimeToNextPresent());
    };
    // The font replacements are read once, before the first text is drawn.
    TranslationSwapperDatabase::instance();
}

} // namespace korvan
