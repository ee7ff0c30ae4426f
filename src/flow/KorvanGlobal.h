#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Global.h"
#include "flow/GameSettingsData.h"
#include "engine/base/Hook.h"
#include "online/CloudConfig.h"

namespace korvan {

// The game's global object: the Global component with the game's own answers
// (its translation sets, store page, mute forwarding) and the process-wide
// wiring of the services, run once when the component wakes. Created once at
// start-up on the object kept across scene loads.
class KorvanGlobal : public Global {
public:
    // A purchase pack as the notification helpers see it.
    struct PackInfo {
        std::string productID;
        std::string title; // translated
    };

    // The settings asset below the resource root, and the game's own
    // distance unit against metres.
    static constexpr const char* GAME_SETTINGS = "GameSettings";
    static constexpr float ZINDLES_TO_METERS = 1.5f;
    static constexpr float METERS_TO_ZINDLES = 0.6666667f;

    static constexpr const char* STORE_URL_SETTING = "KORVAN_STORE_URL";
    static constexpr const char* DEFAULT_STORE_URL = "https://play.google.com/store/apps/details?id=com.zindle.korvan";
    static constexpr const char* UPDATE_NOTIFICATION = "UPDATE_REQUIRED";
    static constexpr const char* UPDATE_ICON = "res:Common/NotificationIcons/korvan_logo";
    static constexpr const char* XMAS_NOTIFICATION = "xmas2017";

    // The settings asset read at start-up (defaults until then).
    static GameSettingsData settings;
    // The valid purchase packs (installed by the shop; none while unset).
    static engine::Hook<std::vector<PackInfo>()> validPacks;

    // Creates the global object and wires the services when there is no
    // global object yet; otherwise nothing.
    static KorvanGlobal* Create();
    // Reads the settings asset; a seed above 0 becomes the course
    // builder's seed. A missing or bad asset keeps the defaults.
    static void LoadSettings();
    // The ad layer: the overlay's text source, the pacing settings, the
    // SDK key and ad units, the house-ad presenter and the ad mediation.
    void SetupAds();
    // The notifications the game itself raises: the Christmas server note
    // dropped while both Christmas seasons run, and the version gate.
    static void CodedNotifications();
    // The version gate's answer: a blacklisted version locks the game; a
    // required update adds the persistent "update required" notification
    // whose tap opens the store page.
    static void HandleVersionCheck(CloudConfig::VersionCheckResult result);
    // Product ids registered with the store: costumes, special boards,
    // packs and the shop items not consumable; then the consumable ones.
    static std::vector<std::string> NonConsumableProductIds();
    static std::vector<std::string> ConsumableProductIds();
    // The server notification of a product (bought: no longer offered).
    static void RemoveNotificationForProduct(std::string_view productIdentifier);
    // Every valid pack with a notification of its product id gets the
    // pack's title and the expand text.
    static void RefreshPackNotificationTranslations();

    // The game ships one extra translation set beside its own tables.
    std::optional<std::vector<std::string>> GetAdditionalTranslationFiles() const override;
    // The game's page in the platform's store: the KORVAN_STORE_URL setting
    // when set, else the shipped address.
    std::string GetStoreURL() const override;

    // Ad and platform overlays freeze and silence the game through these.
    void MuteGame(std::string_view text) override;
    void UnmuteGame(std::string_view text) override;

    // The wiring, in its fixed order.
    void Awake() override;
};

} // namespace korvan
