#include "flow/ScreenHooks.h"

#include <chrono>
#include <functional>

#include "core/GameData.h"
#include "core/Global.h"
#include "engine/base/MainThread.h"
#include "online/Achievements.h"
#include "online/GameServicesManager.h"
#include "screens/HomeScreen.h"
#include "screens/SettingsScreen.h"
#include "screens/UIGiftTimer.h"
#include "ui/TranslationSwapperDatabase.h"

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
    GameServicesManager::refreshAchievements.Set([] { Achievements::Refresh(); });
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
