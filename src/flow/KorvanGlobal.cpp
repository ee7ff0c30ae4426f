#include "flow/KorvanGlobal.h"
#include "flow/SaveFailureNotice.h"

#include <cstdlib>

#include "core/GameData.h"
#include "core/GameManager.h"
#include "flow/InterstitialPacing.h"
#include "flow/OfferWiring.h"
#include "flow/PlayerCloudSave.h"
#include "flow/PurchaseWiring.h"
#include "flow/RunOverlays.h"
#include "flow/RunStateMachine.h"
#include "flow/ScreenHooks.h"
#include "flow/SharingWiring.h"
#include "flow/StandInAds.h"
#include "course/KorvanThemeInfo.h"
#include "course/Seasons.h"
#include "course/SeasonsBase.h"
#include "course/WorldBuilder.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/io/Resources.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "missions/KorvanMissions.h"
#include "online/AdConfiguration.h"
#include "online/AdMediation.h"
#include "online/AdSettings.h"
#include "online/AdsDebugger.h"
#include "online/Analytics.h"
#include "online/InterstitialAd.h"
#include "online/CloudSettings.h"
#include "online/GameServicesManager.h"
#include "online/KorvanLocalNotificationsService.h"
#include "online/TimeChecker.h"
#include "online/ZindleAttribution.h"
#include "online/ZindleCrashReports.h"
#include "online/ZindleHttp.h"
#include "online/ZindleMessages.h"
#include "replay/BaseReplay.h"
#include "replay/KorvanReplayManager.h"
#include "platform/AdMediationSdk.h"
#include "screens/SettingsScreen.h"
#include "screens/StatsTicker.h"
#include "screens/ZindleScreen.h"
#include "shop/CostumeDataSet.h"
#include "shop/ItemDataSets.h"
#include "shop/PurchasePacks.h"
#include "shop/ShopItemDataSet.h"
#include "shop/SpecialBoardSet.h"
#include "ui/Gamepad.h"
#include "ui/Translation.h"

namespace korvan {

GameSettingsData KorvanGlobal::settings;
engine::Hook<std::vector<KorvanGlobal::PackInfo>()> KorvanGlobal::validPacks;

KorvanGlobal* KorvanGlobal::Create()
{
    if (Global::instance())
        return dynamic_cast<KorvanGlobal*>(Global::instance());
    engine::GameObject* global = engine::GameObject::Create("Global");
    engine::Object::DontDestroyOnLoad(global);
    return global->AddComponent<KorvanGlobal>();
}

void KorvanGlobal::Awake()
{
    Global::Awake();
    engine::Time::SetTargetFrameRate(60);
    // Physics steps 30 times a second; the board controller steps itself
    // 60 times a second of real time.
    engine::Time::SetFixedDeltaTime(1.0f / 30.0f);
    LoadSettings();
    // Analytics, then the crash-report and attribution wrappers; the
    // attribution key and package name come from the deployment's settings.
    Analytics::Setup();
    Analytics::costumeIdAt.Set([](int index) {
        const CostumeDataSet* costumes = CostumeDataSet::instance();
        if (!costumes || index < 0 || static_cast<size_t>(index) >= costumes->values().size())
            return std::string();
        return costumes->values()[static_cast<size_t>(index)].ID;
    });
    TimeChecker::SetExceptionLogger([](const std::string& message) { Analytics::LogException(message, false); });
    // The present timers follow the device clock corrected by the measured offset to the time server.
    GameData::presentClockOffset = [] { return std::chrono::duration_cast<engine::Ticks>(TimeChecker::GetDifference()); };
    GameData::presentClockVerified = [] { return TimeChecker::IsVerified(); };
    // The offset is measured against the configuration server's replies
    // (their date), at once and then hourly.
    if (!gameObject()->GetComponent<TimeChecker>())
        gameObject()->AddComponent<TimeChecker>();
    ZindleScreen::logClick.Set([](const std::string& game) { Analytics::ZindleScreenBanner(game, true); });
    ZindleCrashReports::Create(*gameObject());
    ZindleAttribution::Setup(*gameObject(), ZindleAttribution::DeveloperKey().value_or(""), "",
                             ZindleAttribution::PackageName());
    // Texts of the core and the replay files pass through the translation;
    // requests name the language the texts are shown in.
    GameData::services.translate = [](std::string_view key) { return Translation::Get(key); };
    BaseReplay::translator.Set([](const std::string& key) { return Translation::Get(key); });
    ZindleHttp::SetLanguageProvider([] { return Translation::Language(); });
    // The player data reads costume indices, riders and counts through these.
    ItemDataSets::InstallGameDataServices();
    GameData::purchaseServices.removeNotification = &KorvanGlobal::RemoveNotificationForProduct;
    // The replay controller lives on the global object and installs its
    // course-seed, traffic-seed and crash-effect hooks.
    KorvanReplayManager::Create(*gameObject());
    // The screens' hooks onto the services (the achievements reload after
    // each sign-in, so before the silent sign-in starts).
    ScreenHooks::Install();
    // The player data's copy in the saved games, fetched after the sign-in
    // (saved games are enabled when the services start).
    PlayerCloudSave::Wire();
    // Game services sign the player in silently as they start.
    GameServicesManager::Create();
    SetupAds();
    // A save that does not reach the disk is shown once.
    if (!gameObject()->GetComponentInChildren<SaveFailureNotice>(true))
        SaveFailureNotice::Create(transform());
    Gamepad::Create();
    // The present and call-back reminders, scheduled whenever the game goes
    // to the background or quits, cleared when it comes back.
    KorvanLocalNotificationsService::Create();
    // The seasons post their notes to the notification list.
    Seasons::addNotification = [](const Seasons::Notification& n) {
        ZindleMessages::Notification note;
        note.id = n.id;
        note.title = n.title;
        note.sub = n.sub;
        note.icon.url = n.iconUrl;
        note.icon.sdf = n.iconSdf;
        note.icon.color = n.iconColor.ToColor();
        note.persist = n.persist;
        ZindleMessages::AddNotification(std::move(note));
    };
    Seasons::removeNotification = [](std::string_view id) { ZindleMessages::RemoveNotification(id); };
    Seasons::Init();
    SeasonsBase::Update();
    PurchaseWiring::LoadPacks();
    CodedNotifications();
    PurchaseWiring::CreateStore();
    // The offer popups the front screen shows after a run, from the packs
    // and the coin offers.
    OfferWiring::Wire();
    KorvanMissions::Create();
    KorvanThemeInfo::SetupCallbacks();
    // Remote settings: defaults at once, the remote document when online,
    // refreshed every 15 minutes from the global object's frame.
    CloudSettings::Setup();
    StatsTicker::GetTickerStatsFunc = [] { return GameData::GetStatsForTicker(); };
    // The game's links, the shared-replay screen's command and its ways
    // into the run and the front end.
    SharingWiring::Wire();
}

void KorvanGlobal::SetupAds()
{
    AdsDebugger::getText = [] { return InterstitialPacing::DebugText(); };
    AdConfiguration::SetStartupValues();
    AdConfiguration::Setup();
    AdMediation::mediationSdkKey = AdSettings::SdkKey().value_or("");
    AdMediation::networkAppKey = AdSettings::NetworkAppKey().value_or("");
    InterstitialAd::interstitialAdUnitId = AdSettings::InterstitialAdUnitId();
    AdMediation::rewardedAdUnitId = AdSettings::RewardedAdUnitId();
    // The house ads' cards present what the SDK serves; the overlay is off
    // until the settings screen's hidden gesture.
    StandInAds::Ensure();
    if (!AdsDebugger::instance) {
        engine::GameObject* overlay = engine::GameObject::Create("AdsDebugger", transform());
        overlay->AddComponent<engine::RectTransform>();
        auto* canvas = overlay->AddComponent<engine::Canvas>();
        canvas->SetSortingOrder(1001);
        canvas->SetReferenceResolution({1280.0f, 720.0f});
        RunOverlays::Label("Text", overlay->transform(), 20);
        overlay->AddComponent<AdsDebugger>();
        overlay->SetActive(AdsDebugger::debugMode);
    }
    SettingsScreen::activateAdsDebugger.Set([] { AdsDebugger::Activate(); });
    SettingsScreen::openMediationDebugger.Set([] { platform::AdMediationSdk::ShowMediationDebugger(); });
    if (!gameObject()->GetComponent<AdMediation>())
        gameObject()->AddComponent<AdMediation>();
}

void KorvanGlobal::LoadSettings()
{
    settings = {};
    const std::string path = Global::ResourcePrefix() + GAME_SETTINGS;
    std::string error;
    const auto json = engine::Resources::LoadJson(path, &error);
    if (!json) {
        engine::Log::Warning("game settings: " + path + " not read (" + error + "); defaults kept");
        return;
    }
    const auto read = GameSettingsData::FromJson(*json, &error);
    if (!read) {
        engine::Log::Warning("game settings: " + error + "; defaults kept");
        return;
    }
    settings = *read;
    if (settings.worldBuilderSeed > 0)
        WorldBuilder::rngSeed = settings.worldBuilderSeed;
}

void KorvanGlobal::CodedNotifications()
{
    SeasonsBase::Update();
    if (Seasons::Christmas && Seasons::Christmas->active && Seasons::ChristmasGifts && Seasons::ChristmasGifts->active)
        ZindleMessages::RemoveNotification(XMAS_NOTIFICATION);
    CloudConfig::CheckUpdateRequired([](CloudConfig::VersionCheckResult result) { HandleVersionCheck(result); });
}

void KorvanGlobal::HandleVersionCheck(CloudConfig::VersionCheckResult result)
{
    switch (result) {
    case CloudConfig::VersionCheckResult::Blacklisted:
        GameManager::gameVersionLocked = true;
        break;
    case CloudConfig::VersionCheckResult::UpdateRequired: {
        ZindleMessages::Notification note;
        note.id = UPDATE_NOTIFICATION;
        note.title = Translation::Get("updatenag.title");
        note.sub = Translation::Get("updatenag.desc");
        note.icon.url = UPDATE_ICON;
        note.icon.color = engine::Color::White();
        note.icon.sdf = false;
        note.persist = true;
        note.onTap = [] { Global::GoToStore(); };
        ZindleMessages::AddNotification(std::move(note));
        break;
    }
    case CloudConfig::VersionCheckResult::Valid:
        break;
    }
}

std::vector<std::string> KorvanGlobal::NonConsumableProductIds()
{
    std::vector<std::string> ids;
    if (const CostumeDataSet* costumes = CostumeDataSet::instance())
        for (const auto& c : costumes->values())
            ids.push_back(c.ID);
    if (const SpecialBoardSet* boards = SpecialBoardSet::instance())
        for (const auto& b : boards->values())
            ids.push_back(b.ID);
    // Every pack, valid now or not: a hidden or expired pack bought
    // earlier is still granted from its receipt.
    for (const auto& pack : PurchasePacks::GetAllPacks())
        ids.push_back(pack->productID);
    if (const ShopItemDataSet* items = ShopItemDataSet::instance())
        for (const auto& item : items->data)
            if (!item.consumable)
                ids.push_back(item.id);
    return ids;
}

std::vector<std::string> KorvanGlobal::ConsumableProductIds()
{
    std::vector<std::string> ids;
    if (const ShopItemDataSet* items = ShopItemDataSet::instance())
        for (const auto& item : items->data)
            if (item.consumable)
                ids.push_back(item.id);
    return ids;
}

void KorvanGlobal::RemoveNotificationForProduct(std::string_view productIdentifier)
{
    ZindleMessages::RemoveNotification(productIdentifier);
}

void KorvanGlobal::RefreshPackNotificationTranslations()
{
    for (const PackInfo& pack : validPacks.Invoke()) {
        ZindleMessages::Notification* note = ZindleMessages::GetNotification(pack.productID);
        if (!note)
            continue;
        note->title = pack.title;
        note->sub = "t9n:notification.expand";
        note->OnUpdate();
    }
}

std::optional<std::vector<std::string>> KorvanGlobal::GetAdditionalTranslationFiles() const
{
    return std::vector<std::string>{"Shared"};
}

void KorvanGlobal::MuteGame(std::string_view)
{
    RunStateMachine::MuteGame();
}

void KorvanGlobal::UnmuteGame(std::string_view)
{
    RunStateMachine::UnmuteGame();
}

std::string KorvanGlobal::GetStoreURL() const
{
    if (const char* setting = std::getenv(STORE_URL_SETTING); setting && *setting)
        return setting;
    return DEFAULT_STORE_URL;
}

} // namespace korvan
