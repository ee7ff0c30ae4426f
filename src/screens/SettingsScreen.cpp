/*
 * Connects the settings widgets to the audio manager, the saved preferences and the purchase
 * restore. Awake looks the widgets up once and attaches their listeners, tolerating most that are
 * absent, while Enabled refreshes what may have changed since the last visit. Changes are applied
 * as they happen, so there is no confirm step. Restoring goes out through a static hook, whose
 * answer may come after the screen has gone.
 */
#include "screens/SettingsScreen.h"

#include "engine/scene/ComponentRegistry.h"

#include <cmath>

#include "core/AudioManager.h"
#include "core/SessionTally.h"
#include "engine/io/Prefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "screens/HomeScreen.h"
#include "screens/ScreenServices.h"
#include "ui/Gamepad.h"
#include "ui/ScreenManagerMain.h"
#include "ui/Translation.h"

namespace korvan {

namespace {
// The comma expression runs the registration while statics are initialised; the constant exists
// only to give that call a place.
const bool SettingsScreenRegistered = (engine::ComponentRegistry::Register<SettingsScreen>("SettingsScreen"), true);
}

// These hooks are static and so shared by every instance; the platform side can fill them without
// holding a screen.
engine::Hook<void(std::function<void(bool)>)> SettingsScreen::restorePurchases;
engine::Hook<void()> SettingsScreen::openMediationDebugger;
engine::Hook<void()> SettingsScreen::activateAdsDebugger;
engine::Hook<bool()> SettingsScreen::adsRemoved;
std::string SettingsScreen::appVersion = "0.1.0";

namespace {

// A null root or an unknown path gives null, so lookups can be chained on a missing "Grid" and
// callers test just the final result.
template <class T>
T* At(engine::Transform* root, std::string_view path)
{
    engine::Transform* t = root ? root->Find(path) : nullptr;
    return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

void Sound(const char* name)
{
    if (ScreenServices::current)
        ScreenServices::current->PlaySound(name);
}

void OpenHome(HomeScreen::Screen sub)
{
    if (ScreenManagerMain::instance)
        ScreenManagerMain::instance->Open(static_cast<int>(ScreenManagerMain::Screen::Home), static_cast<int>(sub));
}

} // namespace

int SettingsScreen::QualityLevel()
{
    // Read from the preferences each time, so there is no cached level to keep in step; the
    // default applies until a level has been stored.
    return engine::Prefs::GetInt(QUALITY_SETTING, DEFAULT_QUALITY);
}

void SettingsScreen::Awake()
{
    engine::Transform* root = transform();
    engine::Transform* grid = root->Find("Grid");
    if (auto* back = At<engine::Button>(root, "Back"))
        back->onClick().AddListener([this] { Back(); });
    sound = At<engine::Toggle>(grid, "Audio/Sound");
    music = At<engine::Toggle>(grid, "Audio/Music");
    AudioManager* audio = AudioManager::instance;
    if (sound) {
        // The toggles work in reverse: on means muted, so enabled sound shows as off. Setting the
        // state without notifying keeps this set-up from playing the click or writing the setting
        // back.
        sound->SetIsOnWithoutNotify(audio ? !audio->IsSoundEnabled() : false);
        sound->onValueChanged().AddListener([](bool on) {
            // Requested before the change, so that when the player mutes the sound, the click is
            // asked for while sound is still enabled.
            Sound("UI_Select");
            if (AudioManager::instance)
                AudioManager::instance->EnableSound(!on);
        });
    }
    if (music) {
        music->SetIsOnWithoutNotify(audio ? !audio->IsMusicEnabled() : false);
        music->onValueChanged().AddListener([](bool on) {
            Sound("UI_Select");
            if (AudioManager::instance)
                AudioManager::instance->EnableMusic(!on);
        });
    }
    restoreButton = At<engine::Button>(grid, "RestorePurchases");
    if (restoreButton) {
        restoreButton->onClick().AddListener([this] { OnRestorePressed(); });
        if (engine::Transform* note = restoreButton->transform()->Find("Note")) {
            restorePurchasesNotification = note->gameObject();
            restorePurchasesNotificationText = note->gameObject()->GetComponentInChildren<engine::Text>(true);
        }
    }
    if (engine::Transform* promo = grid ? grid->Find("Promo") : nullptr) {
        if (auto* more = At<engine::Button>(promo, "MoreGames"))
            more->onClick().AddListener([] {
                OpenHome(HomeScreen::Screen::Zindle);
                Sound("UI_Select");
            });
        if (auto* credits = At<engine::Button>(promo, "Credits"))
            credits->onClick().AddListener([] {
                OpenHome(HomeScreen::Screen::Credits);
                Sound("UI_Select");
            });
    }
    graphicsQlty = At<engine::Slider>(grid, "Graphics/Slider");
    if (graphicsQlty) {
        graphicsQlty->SetMinValue(0.0f);
        graphicsQlty->SetMaxValue(4.0f);
        graphicsQlty->SetValueWithoutNotify(static_cast<float>(QualityLevel()));
        // The fraction is cut off, not rounded: 2.7 is stored as level 2. With the range above,
        // the stored levels run from 0 to 4, and 4 needs the slider at its very end.
        graphicsQlty->onValueChanged().AddListener(
            [](float v) { engine::Prefs::SetInt(QUALITY_SETTING, static_cast<int>(std::trunc(v))); });
        // No null check on grid is needed here, because the slider was found beneath it.
        if (engine::Transform* graphics = grid->Find("Graphics"))
            graphics->gameObject()->SetActive(true);
    }
    versionText = At<engine::Text>(grid, "Version/Text");
    // The version text may sit under the grid or directly under the screen; the grid is tried
    // first.
    if (!versionText)
        versionText = At<engine::Text>(root, "Version/Text");
    if (versionText)
        versionText->SetText(Translation::Format("common.version", {appVersion}));
}

void SettingsScreen::Enabled()
{
    // A restore note from an earlier visit is taken down each time the screen is shown.
    if (restorePurchasesNotification)
        restorePurchasesNotification->SetActive(false);
    if (engine::Transform* t = transform()->Find("AdsRemoved"))
        adsRemovedObj = t->gameObject();
    // An unset hook counts as ads not removed, and the check before Invoke keeps it from being
    // called in that case.
    if (adsRemovedObj)
        adsRemovedObj->SetActive(adsRemoved.IsSet() && adsRemoved.Invoke());
    if (graphicsQlty)
        graphicsQlty->SetValueWithoutNotify(static_cast<float>(QualityLevel()));
}

void SettingsScreen::Update()
{
    if (Gamepad::GetButtonDown(Gamepad::BACK))
        Back();
}

void SettingsScreen::Back()
{
    OpenHome(HomeScreen::Screen::Front);
    Sound("UI_Button_Back");
}

void SettingsScreen::OnRestorePressed()
{
    // Only a press that finds the counter at zero sends a restore request; the later ones are
    // merely counted.
    if (presses == 0) {
        Sound("UI_Select");
        presses = 1;
        // Held until the store answers.
        if (restoreButton)
            restoreButton->SetInteractable(false);
        // The answer can arrive after this screen is destroyed, so the callback holds a reference
        // it can test instead of a bare this pointer.
        engine::Ref<SettingsScreen> self(this);
        restorePurchases.Invoke([self](bool success) {
            SettingsScreen* s = self.Get();
            if (!s)
                return;
            // The button is released on success and failure alike, before the two paths part. A
            // failure then ends with the error sound and leaves the note hidden.
            if (s->restoreButton)
                s->restoreButton->SetInteractable(true);
            SessionTally::Add(success ? "restore-purchases" : "restore-purchases.failed");
            if (!success) {
                Sound("UI_Error");
                return;
            }
            if (s->restorePurchasesNotificationText)
                s->restorePurchasesNotificationText->SetText(Translation::Get("settings.restorepurchasesnote"));
            if (s->restorePurchasesNotification)
                s->restorePurchasesNotification->SetActive(true);
        });
        return;
    }
    ++presses;
    // The hidden gesture to the ad debuggers is a developer's tool: release
    // builds count the presses but open nothing.
    if (!DEBUG_GESTURE)
        return;
    // The first press sets the counter to 1 and each later one adds 1, so it equals the number of
    // presses. The 11th invokes only the second hook; from the 12th on both are invoked, this one
    // first.
    if (presses > 11)
        openMediationDebugger.Invoke();
    if (presses > 10)
        activateAdsDebugger.Invoke();
}

} // namespace korvan
