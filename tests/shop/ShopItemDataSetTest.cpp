/*
 * Checks the shop item catalogue twice over: first the shipped file as the fixture loads it, then
 * small documents parsed in place with FromJson. A parsed set takes effect only after SetInstance,
 * because GetItem and instance() read the one shared set. The fixture drops that set again in its
 * tear-down, so a catalogue put in here does not reach the next test.
 */
#include <gtest/gtest.h>

#include "shop/ShopTestSupport.h"

using nlohmann::ordered_json;
using korvan::GameData;
using korvan::ShopItemDataSet;

namespace {

using ShopItemDataSetTest = korvan::testing::ShopTest;

TEST_F(ShopItemDataSetTest, ShippedCatalogueCoversEveryProductFamily)
{
    const ShopItemDataSet* shop = ShopItemDataSet::instance();
    ASSERT_NE(shop, nullptr);
    int coinPacks = 0, keyPacks = 0;
    for (const auto& item : shop->data) {
        // Exactly the packs are consumable, and every pack gives something.
        EXPECT_EQ(item.consumable, GameData::IsConsumable(item.id)) << item.id;
        if (item.consumable) {
            EXPECT_GT(item.coins + item.keys, 0) << item.id;
        }
        // starts_with gives a bool, which adds 1 or 0 to the count.
        coinPacks += item.id.starts_with(GameData::PRODUCT_ID_COINPACK_PREFIX);
        keyPacks += item.id.starts_with(GameData::PRODUCT_ID_KEYPACK_PREFIX);
        // This compares addresses, so it also proves that the shipped ids are unique: for a
        // repeated id, GetItem would return the later entry and fail on the earlier one.
        EXPECT_EQ(ShopItemDataSet::GetItem(item.id), &item);
    }
    EXPECT_GT(coinPacks, 0);
    EXPECT_GT(keyPacks, 0);
    for (const char* id :
         {GameData::COIN_DOUBLER_PRODUCT_ID, GameData::KEY_DOUBLER_PRODUCT_ID, GameData::UNLOCK_ADS_PRODUCT_ID}) {
        const auto* item = ShopItemDataSet::GetItem(id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_FALSE(item->consumable);
    }
    EXPECT_EQ(ShopItemDataSet::GetItem("kv.coinpack.none"), nullptr);
    EXPECT_EQ(ShopItemDataSet::GetItem(""), nullptr);
}

TEST_F(ShopItemDataSetTest, LaterEntryWinsAndTitlesAreTranslationKeys)
{
    std::string error;
    auto set = ShopItemDataSet::FromJson(
        {{"data",
          {{{"id", "kv.coinpack.a"}, {"consumable", true}, {"coins", 10}},
           {{"id", "kv.keypack.a"}, {"consumable", true}, {"keys", 3}},
           {{"id", "kv.coinpack.a"}, {"consumable", true}, {"coins", 20}, {"keys", 1}}}}},
        "inline", &error);
    ASSERT_NE(set, nullptr) << error;
    // The set moves into the shared instance, so `item` below points into that instance and is
    // valid only while it stays installed.
    ShopItemDataSet::SetInstance(std::move(set));
    const auto* item = ShopItemDataSet::GetItem("kv.coinpack.a");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->coins, 20);
    EXPECT_EQ(item->keys, 1);
    EXPECT_EQ(ShopItemDataSet::instance()->data.size(), 3u) << "the list keeps both";

    // No translate service is installed yet, so the key itself comes back as the text.
    EXPECT_EQ(item->GetTitle(), "shopitem.kv.coinpack.a");
    EXPECT_EQ(item->GetDescription(), "shopitem.kv.coinpack.a.desc");
    GameData::services.translate = [](std::string_view key) { return "[" + std::string(key) + "]"; };
    EXPECT_EQ(item->GetTitle(), "[shopitem.kv.coinpack.a]");

    // Each document breaks one thing, paired with a word the error must contain: a text where a
    // number belongs, an entry without an id, a wrong top-level key, and an array at the top.
    const struct {
        ordered_json document;
        const char* mentions;
    } bad[] = {
        {{{"data", {{{"id", "x"}, {"coins", "many"}}}}}, "coins"},
        {{{"data", {{{"coins", 1}}}}}, "id"},
        {{{"items", ordered_json::array()}}, "items"},
        {ordered_json::array(), "object"},
    };
    for (const auto& b : bad) {
        // Cleared so that the message of an earlier case cannot satisfy the search.
        error.clear();
        EXPECT_EQ(ShopItemDataSet::FromJson(b.document, "inline", &error), nullptr) << b.document.dump();
        EXPECT_NE(error.find(b.mentions), std::string::npos) << error;
    }
}

} // namespace
