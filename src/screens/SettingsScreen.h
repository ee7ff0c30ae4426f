#pragma once

#include <functional>
#include <string>

#include "engine/base/Hook.h"
#include "ui/UIScreen.h"

namespace engine {
class Toggle;
class Slider;
class Button;
class Text;
class GameObject;
} // namespace engine

namespace korvan {

// The front end's settings: sound and music switches, graphics quality
// (the local setting "QualitySetting", 0 to 4, default 4), restore
// purchases, the app version, and the way to the credits and the maker's
// page. In debug builds, presses of the restore button after the first
// count toward two hidden ad debuggers.
class SettingsScreen : public UIScreen {
public:
    static constexpr const char* QUALITY_SETTING = "QualitySetting";
    static constexpr int DEFAULT_QUALITY = 4;
    // Whether the hidden ad-debugger gesture exists (debug builds only).
#ifdef NDEBUG
    static constexpr bool DEBUG_GESTURE = false;
#else
    static constexpr bool DEBUG_GESTURE = true;
#endif

    // Store restore (result: success) and the two ad debuggers, installed
    // by the store and the ad layer; the app's version text.
    static engine::Hook<void(std::function<void(bool)> done)> restorePurchases;
    static engine::Hook<void()> openMediationDebugger;
    static engine::Hook<void()> activateAdsDebugger;
    static engine::Hook<bool()> adsRemoved;
    static std::string appVersion;

    engine::Toggle* sound = nullptr;
    engine::Toggle* music = nullptr;
    engine::Button* restoreButton = nullptr;
    engine::GameObject* restorePurchasesNotification = nullptr;
    engine::Text* restorePurchasesNotificationText = nullptr;
    engine::GameObject* adsRemovedObj = nullptr;
    engine::Slider* graphicsQlty = nullptr;
    engine::Text* versionText = nullptr;
    int presses = 0;

    static int QualityLevel();
    void Back();
    void OnRestorePressed();

    void Awake() override;
    void Enabled() override;
    void Update() override;
};

} // namespace korvan
