#pragma once

namespace korvan {

// The screens' hooks onto the services that exist, installed once by the
// global object's wake-up: the home screen's store page and present
// indicator, the gift timer's count-down, the settings screen's restore of
// store purchases, the achievements' reload after each sign-in and their
// report at the end of a run, and the
// font replacements of the translated texts.
//
// The restore is a stand-in until the purchase manager installs its own:
// the desktop has no store, so a restore answers "failed" (the settings
// screen plays its error sound). The purchase manager replaces it with
// SettingsScreen::restorePurchases.Set(...).
class ScreenHooks {
public:
    static void Install();
};

} // namespace korvan
