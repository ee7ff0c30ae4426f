/*
 * Builds signed pack documents, feeds them to PurchaseWiring::AcceptDownloadedPack, then reads the
 * outcome back from the places a pack can end up: the pack list, the cache hook, the store and the
 * offer popups. A key pair made once for the suite does the signing, and its public half is
 * installed before each test. The calls share static registries, so their order matters: the
 * repeat of the good document is refused because the first was accepted.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/base/Clock.h"
#include "flow/OfferWiring.h"
#include "flow/PurchaseWiring.h"
#include "online/OfferPopupController.h"
#include "online/ZindleKey.h"
#include "shop/PurchasePacks.h"
#include "shop/StoreManager.h"
#include "sign/TextSigner.h"

namespace korvan {
namespace {

using json = nlohmann::json;

// Gives a window bound in the form the documents carry it: clock ticks less the packs' own offset.
int64_t FileTime(engine::UtcDateTime t)
{
    return engine::Clock::ToFileTicks(t) - PurchasePacks::FILE_TIME_OFFSET;
}

// Pack documents as the server hands them out, signed with a key of the
// test's own that the game is set to trust.
class PurchaseWiringTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(TextSigner::GenerateKeyPem(privatePem_, publicPem_)); }
    void SetUp() override
    {
        ASSERT_TRUE(ZindleKey::SetPublicKeyPem(publicPem_));
        PurchasePacks::verify.Set([](std::string_view text) { return ZindleKey::GetVerifiedString(text); });
        PurchasePacks::writeCache.Set([this](std::string_view id, std::string_view text) {
            cached[std::string(id)] = std::string(text);
        });
    }
    void TearDown() override
    {
        // The pack list is static and outlives the fixture, so packs added by the test are taken
        // out here. The forged id is listed too, in case a failing run let it in; unknown ids are
        // skipped.
        for (const char* id : {"kv.pack.dl.now", "kv.pack.dl.forged", "kv.pack.dl.over"})
            if (auto pack = PurchasePacks::GetPackFromPackProductID(id))
                PurchasePacks::RemovePack(pack);
        ZindleKey::ResetPublicKey();
    }
    static std::string Signed(const json& doc) { return TextSigner::Sign(doc.dump(), privatePem_).value(); }

    std::map<std::string, std::string> cached;
    static inline std::string privatePem_, publicPem_;
};

TEST_F(PurchaseWiringTest, DownloadedPacksAreKeptOnlyWhenTheirSignatureVerifies)
{
    const auto now = engine::Clock::UtcNow();
    const auto day = std::chrono::hours(24);
    const std::string good = Signed({{"productID", "kv.pack.dl.now"}, {"items", {"m.punk"}},
                                     {"availableFrom", FileTime(now - day)}, {"availableTo", FileTime(now + day)}});
    std::string forged = Signed({{"productID", "kv.pack.dl.forged"}, {"items", {"m.punk"}}});
    // Both names are six characters, so the text keeps its length and JSON shape and only the
    // signature can give the change away.
    forged.replace(forged.find("m.punk"), 6, "m.chef");
    const std::string over = Signed({{"productID", "kv.pack.dl.over"}, {"items", {"m.punk"}},
                                     {"availableFrom", FileTime(now - 2 * day)}, {"availableTo", FileTime(now - day)}});

    EXPECT_TRUE(PurchaseWiring::AcceptDownloadedPack(good));
    EXPECT_FALSE(PurchaseWiring::AcceptDownloadedPack(forged)) << "a changed document does not verify";
    // It reuses the forged id, so the lookups below cover both refusals.
    EXPECT_FALSE(PurchaseWiring::AcceptDownloadedPack("{\"productID\": \"kv.pack.dl.forged\", \"items\": []}"))
        << "nor does an unsigned one";
    EXPECT_TRUE(PurchaseWiring::AcceptDownloadedPack(over));
    EXPECT_FALSE(PurchaseWiring::AcceptDownloadedPack(good)) << "known already";

    EXPECT_FALSE(PurchasePacks::GetPackFromPackProductID("kv.pack.dl.forged"));
    EXPECT_EQ(cached.count("kv.pack.dl.forged"), 0u);
    EXPECT_EQ(cached.at("kv.pack.dl.now"), good) << "kept as signed, for the next start";
    EXPECT_TRUE(StoreManager::IsRegistered("kv.pack.dl.now"));
    EXPECT_TRUE(StoreManager::IsRegistered("kv.pack.dl.over")) << "registered: a receipt still grants it";
    bool offeredNow = false, offeredOver = false;
    for (const auto& p : PurchasePacks::GetAllValidPacks()) {
        offeredNow = offeredNow || p->productID == "kv.pack.dl.now";
        offeredOver = offeredOver || p->productID == "kv.pack.dl.over";
    }
    EXPECT_TRUE(offeredNow);
    EXPECT_FALSE(offeredOver) << "outside its window";
    // Each accepted pack has its offer popup, once.
    int offers = 0;
    // Counted rather than flagged, so a second popup from the repeated document would show as 2.
    OfferPopupController::instance().ForEachOffer([&offers](const OfferPopupController::Offer& o) {
        offers += o.tag == OfferWiring::PackTag("kv.pack.dl.now");
    });
    EXPECT_EQ(offers, 1);
}

} // namespace
} // namespace korvan
