#include "flow/ServiceWiring.h"

#include <gtest/gtest.h>

#include "core/GameData.h"
#include "core/Global.h"
#include "flow/InterstitialPacing.h"
#include "flow/KorvanGlobal.h"
#include "flow/StandInAds.h"
#include "online/AdConfiguration.h"
#include "online/AdMediation.h"
#include "online/AdSettings.h"
#include "online/AdsDebugger.h"
#include "online/InterstitialAd.h"
#include "platform/AdMediationSdk.h"
#include "screens/SettingsScreen.h"
#include "course/ThemeInfo.h"
#include "missions/MissionsSystem.h"
#include "engine/scene/GameObject.h"
#include "shop/CostumeDataSet.h"

#include <algorithm>
#include <cstdlib>

using korvan::GameData;

// The shipped content seen through the wiring: the player data finds the
// item data sets, and a theme is current.
TEST(ServiceWiring, ConnectsThePlayerDataToTheShippedItems)
{
    korvan::ServiceWiring::WireAtStartup();
    korvan::ServiceWiring::WireAtStartup(); // a second call changes nothing
    ASSERT_TRUE(korvan::ServiceWiring::IsWired());

    const auto& services = GameData::services;
    ASSERT_TRUE(services.costumeIndexOf);
    const int32_t xmas = services.costumeIndexOf(GameData::CHRISTMAS_COSTUME);
    EXPECT_GE(xmas, 0);
    EXPECT_EQ(services.costumeCharacter(GameData::DEFAULT_COSTUME_ZUDA), 0);
    EXPECT_EQ(services.costumeCharacter(GameData::DEFAULT_COSTUME_RURIZ), 1);
    EXPECT_GT(services.costumeCount(), GameData::DEFAULT_COSTUME_RURIZ);
    EXPECT_GT(services.specialBoardCount(), 0);
    EXPECT_LT(services.costumeIndexOf("no.such.costume"), 0);

    EXPECT_NE(korvan::ThemeInfo::current(), nullptr);
    auto* global = dynamic_cast<korvan::KorvanGlobal*>(korvan::Global::instance());
    ASSERT_NE(global, nullptr);
    // A second creation makes and wires nothing.
    EXPECT_EQ(korvan::KorvanGlobal::Create(), global);
    EXPECT_EQ(engine::GameObject::FindObjectsOfType<korvan::KorvanGlobal>().size(), 1u);
    // The store's products: every costume and special board and the shop
    // items, split by whether they are consumed.
    const auto nonConsumable = korvan::KorvanGlobal::NonConsumableProductIds();
    const auto consumable = korvan::KorvanGlobal::ConsumableProductIds();
    EXPECT_EQ(nonConsumable.front(), korvan::CostumeDataSet::instance()->GetID(0));
    EXPECT_GE(nonConsumable.size(), static_cast<size_t>(services.costumeCount() + services.specialBoardCount()));
    EXPECT_NE(std::find(nonConsumable.begin(), nonConsumable.end(), "korvan.removeads"), nonConsumable.end());
    EXPECT_NE(std::find(consumable.begin(), consumable.end(), "kv.coinpack.1"), consumable.end());
    EXPECT_EQ(std::find(nonConsumable.begin(), nonConsumable.end(), "kv.coinpack.1"), nonConsumable.end());
    EXPECT_EQ(services.translate("common.restart"), "Restart");
    ASSERT_NE(korvan::MissionsSystem::instance, nullptr);
    ASSERT_TRUE(korvan::MissionsSystem::config_);
    EXPECT_FALSE(korvan::MissionsSystem::config_->achSets_.empty()); // the shipped missions.json

    GameData::current = std::make_unique<GameData>();
    EXPECT_TRUE(GameData::SetCostumeUnlocked(std::string_view(GameData::CHRISTMAS_COSTUME)));
    EXPECT_TRUE(GameData::GetCostumeAvailable(xmas));
    GameData::current.reset();
}

// The global object starts the ad layer: pacing at its start-up values, the
// house ad units without settings, the overlay's pacing text, the settings
// screen's hidden gesture and the ad mediation on the global object.
TEST(ServiceWiring, StartsTheAdLayerOnTheGlobalObject)
{
    korvan::ServiceWiring::WireAtStartup();
    korvan::Global* global = korvan::Global::instance();
    ASSERT_NE(global, nullptr);
    EXPECT_NE(global->gameObject()->GetComponent<korvan::AdMediation>(), nullptr);
    EXPECT_NE(global->gameObject()->GetComponent<korvan::StandInAds>(), nullptr);
    EXPECT_EQ(korvan::AdConfiguration::maximumGames, 2);
    EXPECT_EQ(korvan::AdConfiguration::maximumSecondsFirstTime, 90);
    if (!std::getenv(korvan::AdSettings::INTERSTITIAL_UNIT_SETTING))
        EXPECT_EQ(korvan::InterstitialAd::interstitialAdUnitId, platform::AdMediationSdk::HOUSE_INTERSTITIAL_UNIT);
    ASSERT_TRUE(korvan::AdsDebugger::getText);
    EXPECT_EQ(korvan::AdsDebugger::getText(), korvan::InterstitialPacing::DebugText());

    ASSERT_NE(korvan::AdsDebugger::instance, nullptr);
    const bool wasOn = korvan::AdsDebugger::debugMode;
    const int opened = platform::AdMediationSdk::mediationDebuggerOpened();
    korvan::SettingsScreen::activateAdsDebugger();
    korvan::SettingsScreen::openMediationDebugger();
    EXPECT_TRUE(korvan::AdsDebugger::instance->gameObject()->activeSelf());
    EXPECT_EQ(platform::AdMediationSdk::mediationDebuggerOpened(), opened + 1);
    korvan::AdsDebugger::debugMode = wasOn;
    korvan::AdsDebugger::instance->gameObject()->SetActive(wasOn);
}
