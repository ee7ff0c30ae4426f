/*
 * Exercises the pack registry: signed JSON texts become packs, which are looked up by pack id or
 * by bundled item, offered by time window and granted through GameData. The fixture plugs in a
 * header-only signature check and a source that returns its own vector, so a test fills that
 * vector first and then calls LoadAllFromCache. Registry, hooks and clock are static state shared
 * by the whole process, so they are set before each test and cleared after it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ShopTestSupport.h"
#include "core/GameData.h"
#include "engine/base/Clock.h"
#include "shop/ItemDataSets.h"
#include "shop/PurchasePacks.h"

namespace korvan {
namespace {

using json = nlohmann::json;
// The newline is part of the prefix, so cutting the prefix off leaves bare JSON.
constexpr const char* SIGNED = "//sig-0:good\n";

// Gives the number a document stores for a moment: clock ticks less the registry's offset. The
// parser has to add the same offset back, or the windows would not line up with the pinned clock.
int64_t FileTime(engine::UtcDateTime t)
{
    return engine::Clock::ToFileTicks(t) - PurchasePacks::FILE_TIME_OFFSET;
}

// The registry with a stand-in signature check: a text verifies when its
// header says "good" (the real check is the online layer's).
class PurchasePacksTest : public testing::ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        PurchasePacks::Clear();
        // Returns the text behind the header, or nothing for a refused document. The registry
        // parses what is returned here, not the signed text.
        PurchasePacks::verify.Set([](std::string_view text) -> std::optional<std::string> {
            if (!text.starts_with(SIGNED))
                return std::nullopt;
            return std::string(text.substr(std::string_view(SIGNED).size()));
        });
        // Reads the vector at call time, so a test may fill it after SetUp. It captures the
        // fixture, so TearDown has to clear it before the fixture is destroyed.
        PurchasePacks::cachedTexts.Set([this] { return cache; });
        ItemDataSets::InstallGameDataServices();
        engine::Clock::SetFixedUtcNow(now);
    }
    void TearDown() override
    {
        // Without this, later tests in the same process would still run at the pinned time.
        engine::Clock::SetFixedUtcNow(std::nullopt);
        PurchasePacks::verify.Clear();
        PurchasePacks::cachedTexts.Clear();
        PurchasePacks::Clear();
        ShopTest::TearDown();
    }

    // The plain nlohmann json type sorts object keys, so equal members give the same text whatever
    // order they are written in. The comparison with the raw text below relies on that.
    static std::string Doc(json members) { return SIGNED + members.dump(); }

    // Windows are built relative to this instant, so the results do not depend on the day the
    // tests run.
    const engine::UtcDateTime now = engine::Clock::FromFileTicks(638'000'000'000'000'000).value();
    std::vector<std::string> cache;
};

TEST_F(PurchasePacksTest, ADocumentFailingItsSignatureIsIgnoredAndGrantsNothing)
{
    const json pack{{"productID", "kv.pack.cached"}, {"items", {"m.punk", "deck.cruiser"}}};
    std::string tampered = Doc(pack);
    // Both ids are six characters long and the payload stays well-formed JSON, so a parse error
    // cannot be what rejects the document.
    tampered.replace(tampered.find("m.punk"), 6, "m.chef");
    // The fixture's check looks at the header alone, so the changed payload would still verify
    // without this line.
    tampered.replace(0, std::string_view(SIGNED).size(), "//sig-0:forged\n");
    cache = {tampered, Doc({{"productID", "kv.pack.good"}, {"items", {"m.surfer"}}})};
    PurchasePacks::LoadAllFromCache();
    EXPECT_FALSE(PurchasePacks::GetPackFromPackProductID("kv.pack.cached"));
    ASSERT_TRUE(PurchasePacks::GetPackFromPackProductID("kv.pack.good")) << "the loader goes on";
    GameData::ApplyNonConsumable("kv.pack.cached");
    EXPECT_FALSE(GameData::HasInAppPurchasedAnything()) << "an ignored pack grants nothing";
    GameData::ApplyNonConsumable("kv.pack.good");
    EXPECT_TRUE(GameData::GetCostumePurchased(CostumeDataSet::instance()->GetIndex("m.surfer")));
}

TEST_F(PurchasePacksTest, BadDocumentsAreSkippedWhole)
{
    // In order: the root is not an object, the product id is missing, the items are missing, the
    // items are not a list, the start is a string, the start is negative, and the end is the
    // largest 64-bit value.
    const std::vector<json> bad = {
        json::array({1, 2}),
        {{"items", {"m.punk"}}},
        {{"productID", "kv.pack.a"}},
        {{"productID", "kv.pack.b"}, {"items", "m.punk"}},
        {{"productID", "kv.pack.c"}, {"items", {"m.punk"}}, {"availableFrom", "soon"}, {"availableTo", 1}},
        {{"productID", "kv.pack.d"}, {"items", {"m.punk"}}, {"availableFrom", -5}, {"availableTo", 1}},
        {{"productID", "kv.pack.e"}, {"items", {"m.punk"}}, {"availableFrom", 0}, {"availableTo", INT64_MAX}},
    };
    for (const json& doc : bad) {
        SCOPED_TRACE(doc.dump());
        EXPECT_FALSE(PurchasePacks::ParsePack(Doc(doc)));
    }
    EXPECT_FALSE(PurchasePacks::ParsePack(SIGNED + std::string("{not json")));
    // A non-string item is kept as an empty entry; the pack stands.
    auto pack = PurchasePacks::ParsePack(Doc({{"productID", "kv.pack.f"}, {"items", {"m.punk", 7}}}));
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->productIDs, (std::vector<std::string>{"m.punk", ""}));
    // The raw text keeps the signature header, not just the verified payload.
    EXPECT_EQ(pack->raw, Doc({{"productID", "kv.pack.f"}, {"items", {"m.punk", 7}}}));
}

// The window is open strictly between its ends; a pack outside it is
// registered (and granted from a receipt) but not offered.
TEST_F(PurchasePacksTest, APackIsOfferedOnlyInsideItsWindow)
{
    const auto day = std::chrono::hours(24);
    // One tick is the clock's smallest step, used below to probe both ends of the window.
    const engine::Ticks tick{1};
    cache = {
        Doc({{"productID", "kv.pack.now"}, {"items", {"m.punk"}},
             {"availableFrom", FileTime(now - day)}, {"availableTo", FileTime(now + day)}}),
        Doc({{"productID", "kv.pack.over"}, {"items", {"m.punk"}},
             {"availableFrom", FileTime(now - 2 * day)}, {"availableTo", FileTime(now - day)}}),
        Doc({{"productID", "kv.pack.open"}, {"items", {"m.chef"}}, {"availableFrom", FileTime(now + day)}}),
    };
    PurchasePacks::LoadAllFromCache();
    ASSERT_EQ(PurchasePacks::GetAllPacks().size(), 3u);
    std::vector<std::string> offered;
    for (const auto& p : PurchasePacks::GetAllValidPacks())
        offered.push_back(p->productID);
    EXPECT_EQ(offered, (std::vector<std::string>{"kv.pack.now", "kv.pack.open"})) << "one end alone sets no window";

    const auto pack = PurchasePacks::GetPackFromPackProductID("kv.pack.now");
    EXPECT_FALSE(pack->isValidOn(pack->validFrom));
    EXPECT_TRUE(pack->isValidOn(pack->validFrom + tick));
    EXPECT_FALSE(pack->isValidOn(pack->validTo));
    EXPECT_TRUE(pack->isValidOn(pack->validTo - tick));
    // The window is checked against the clock on each call, not at load: two days on, the first
    // pack closed a day ago and only the one without a window is left.
    engine::Clock::SetFixedUtcNow(now + 2 * day);
    EXPECT_TRUE(PurchasePacks::GetAllValidPacks().size() == 1) << "closed as time passes";
}

TEST_F(PurchasePacksTest, TheRegistryMapsItemsToEveryPackHoldingThem)
{
    // The third document reuses the first one's id with another item. Had it replaced or extended
    // the first pack, m.chef would have a holder below.
    cache = {Doc({{"productID", "kv.pack.one"}, {"items", {"m.punk", "deck.cruiser"}}}),
             Doc({{"productID", "kv.pack.two"}, {"items", {"m.punk"}}}),
             Doc({{"productID", "kv.pack.one"}, {"items", {"m.chef"}}})};
    PurchasePacks::LoadAllFromCache();
    EXPECT_EQ(PurchasePacks::GetPackIDs(), (std::vector<std::string>{"kv.pack.one", "kv.pack.two"}))
        << "a repeated product id is skipped";
    auto holders = PurchasePacks::GetPacksFromBundledItemProductID("m.punk");
    ASSERT_TRUE(holders);
    EXPECT_EQ(holders->size(), 2u);
    EXPECT_FALSE(PurchasePacks::GetPacksFromBundledItemProductID("m.chef"));
    const auto* before = &PurchasePacks::GetAllPacks();
    EXPECT_EQ(before, &PurchasePacks::GetAllPacks());
    // Removal has to update the item lookup as well as the list: m.punk drops from two holders to
    // one.
    PurchasePacks::RemovePack(PurchasePacks::GetPackFromPackProductID("kv.pack.two"));
    EXPECT_EQ(PurchasePacks::GetPacksFromBundledItemProductID("m.punk")->size(), 1u);
    EXPECT_EQ(PurchasePacks::GetAllPacks().size(), 1u);
}

TEST_F(PurchasePacksTest, PackagedPacksLoadByPriorityWithTheirTitles)
{
    // Packaged packs use other keys than the signed documents and carry no signature header. The
    // t9n: prefix is dropped from the title, and hideFromStore sets forceInvalid.
    auto titled = PurchasePacks::BuildPack(R"({"identifier": "kv.pack.x", "title": "t9n:pack.starter",
                                              "productsToUnlock": ["m.punk"], "hideFromStore": true})");
    ASSERT_TRUE(titled);
    EXPECT_EQ(titled->title, "pack.starter");
    EXPECT_TRUE(titled->forceInvalid);
    auto untitled = PurchasePacks::BuildPack(R"({"identifier": "kv.pack.y", "productsToUnlock": []})");
    // Without a title the identifier takes its place.
    EXPECT_EQ(untitled->title, "kv.pack.y");
    ASSERT_TRUE(PurchasePacks::AddPack(titled));
    EXPECT_TRUE(PurchasePacks::GetPackFromPackProductID("kv.pack.x")) << "registered";
    EXPECT_TRUE(PurchasePacks::GetAllValidPacks().empty()) << "never offered";

    // The shipped packs, highest priority first.
    PurchasePacks::Clear();
    PurchasePacks::LoadAllFromResources();
    EXPECT_EQ(PurchasePacks::GetPackIDs(), (std::vector<std::string>{"kv.pack.starter", "kv.pack.street"}));
}

} // namespace
} // namespace korvan
