/*
 * Checks how store purchases reach the player and when timed and seasonal presents fall due. The
 * fixture plugs small lookup tables into GameData's service hooks, fixes the clock and points the
 * save at a temporary folder. Consumables add to the loaded save and must be on disk before they
 * are confirmed; non-consumables set static flags and bits that stay out of the save. The present
 * tests move the clock or the stored award times and read the answers back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/GameData.h"
#include "core/Persist.h"
#include "engine/base/Clock.h"

namespace fs = std::filesystem;
using namespace std::chrono;
using engine::Clock;
using korvan::GameData;
using korvan::Persist;

namespace {

constexpr int64_t XMAS_GIFTS = -3661128188646896860;

// The store side of the purchases: a shop catalogue, the item sets by ID and
// the packs, as fixed tables.
class GameDataPurchasesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable string,
        // and the folder is taken from it afterwards.
        std::string pattern = (fs::temp_directory_path() / "korvan-purchases-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        GameData::SetSaveGamePath(folder);
        StandAtUtc(sys_days{2026y / March / 10} + 12h, hours(0));
        GameData::current = std::make_unique<GameData>();
        ResetPurchased();

        // Each entry lists coins, then keys. The doubler is listed with zero amounts to show that
        // a catalogue entry alone does not make a product consumable.
        shop = {{"kv.coinpack.small", {1000, 0}},
                {"kv.coinpack.bundle", {5000, 5}},
                {"kv.keypack.small", {0, 10}},
                {"kv.coindoubler.1", {0, 0}}};
        // The indices sit on the edges on purpose: costume 47 and graphic 63 are granted, while
        // costume 48 and board 24 lie just past the end. "twin" is in two tables, so one ID can
        // grant two items.
        costumes = {{"m.punk", 3}, {"m.last", 47}, {"m.beyond", 48}, {"twin", 5}};
        boards = {{"sb.hover", 2}, {"sb.beyond", 24}};
        trucks = {{"trucks.gold", 4}};
        decks = {{"deck.pintail", 6}, {"twin", 7}};
        graphics = {{"graphic.stars", 63}};
        // Besides an ordinary pack with an empty ID in it, these cover a pack that contains
        // itself, two that contain each other and one that lists the same pack twice.
        packs = {{"pack.starter", {"m.punk", "deck.pintail", "kv.coindoubler.1", ""}},
                 {"pack.self", {"pack.self", "trucks.gold"}},
                 {"pack.a", {"pack.b", "graphic.stars"}},
                 {"pack.b", {"pack.a", "sb.hover"}},
                 {"pack.outer", {"pack.starter", "pack.starter"}}};

        // The returned function keeps a reference to its table, which therefore has to outlive the
        // service. The tables are fixture members, and TearDown clears the services before they
        // go. An unknown ID gives -1.
        auto lookup = [](const std::map<std::string, int32_t>& table) {
            return [&table](std::string_view id) {
                auto it = table.find(std::string(id));
                return it == table.end() ? -1 : it->second;
            };
        };
        GameData::services.costumeIndexOf = lookup(costumes);
        auto& p = GameData::purchaseServices;
        p.specialBoardIndexOf = lookup(boards);
        p.truckIndexOf = lookup(trucks);
        p.deckIndexOf = lookup(decks);
        p.graphicIndexOf = lookup(graphics);
        p.shopItem = [this](std::string_view id) -> std::optional<GameData::PurchaseServices::ShopItem> {
            auto it = shop.find(std::string(id));
            if (it == shop.end())
                return std::nullopt;
            return it->second;
        };
        p.packProductIds = [this](std::string_view id) -> std::optional<std::vector<std::string>> {
            // Counts every query, hit or miss, so the cycle test can put a bound on the recursion.
            ++packLookups;
            auto it = packs.find(std::string(id));
            if (it == packs.end())
                return std::nullopt;
            return it->second;
        };
        p.removeNotification = [this](std::string_view id) { removedNotes.emplace_back(id); };
        // Zero stands for no season. The test is for nonzero rather than positive because the
        // season identifier used here is negative.
        p.usingPresents = [this] { return presentSeason != 0; };
        p.presentsSeasonIdentifier = [this] { return presentSeason; };
    }

    void TearDown() override
    {
        // Queued writes have to finish before the folder is removed and the save path is reset.
        Persist::Flush();
        // These hooks are static and hold pointers into this fixture, so they must not survive it.
        GameData::services = {};
        GameData::purchaseServices = {};
        GameData::current.reset();
        ResetPurchased();
        Clock::SetFixedUtcNow(std::nullopt);
        Clock::SetFixedLocalOffset(std::nullopt);
        std::error_code ec;
        // Restores access so the removal can work. The error-code overloads keep a failed cleanup
        // from throwing.
        fs::permissions(folder, fs::perms::owner_all, ec);
        fs::remove_all(folder, ec);
        GameData::SetSaveGamePath({});
    }

    // Purchases live in static members, so replacing the current save does not clear them.
    static void ResetPurchased()
    {
        GameData::costumePartsIAP.fill(0);
        GameData::trucksIAP.fill(0);
        GameData::decksIAP.fill(0);
        GameData::graphicsIAP.fill(0);
        GameData::specialBoardsIAP.fill(0);
        GameData::hasCoinDoubler = GameData::hasKeyDoubler = GameData::adsRemoved = false;
    }

    static void StandAtUtc(sys_seconds utc, hours zone)
    {
        Clock::SetFixedUtcNow(engine::UtcDateTime(duration_cast<engine::Ticks>(utc.time_since_epoch())));
        Clock::SetFixedLocalOffset(duration_cast<seconds>(zone));
    }

    static void StandAtLocal(local_seconds local, hours zone)
    {
        Clock::SetFixedUtcNow(UtcOfLocal(local, zone));
        Clock::SetFixedLocalOffset(duration_cast<seconds>(zone));
    }

    // A UTC instant given as a local wall-clock time in a zone.
    static engine::UtcDateTime UtcOfLocal(local_seconds local, hours zone)
    {
        // Local time is UTC plus the zone, so the zone is subtracted: 20:00 at +11 is 09:00 UTC,
        // and 20:00 at -8 is 04:00 UTC on the next day.
        return engine::UtcDateTime(duration_cast<engine::Ticks>(local.time_since_epoch() - zone));
    }

    // The save as it is on disk now.
    std::optional<GameData> OnDisk() const
    {
        // Stays empty unless the callback has parsed the save, so a missing or unreadable file
        // shows up as no value. It reads the file rather than memory, which is what lets the tests
        // tell a finished write from a pending one.
        std::optional<GameData> read;
        Persist::LoadDataFromPath(
            folder / "savegame.dat",
            [&read](std::istream& input) {
                GameData data;
                if (!data.LoadData(input))
                    return false;
                read = data;
                return true;
            },
            true);
        return read;
    }

    fs::path folder;
    std::map<std::string, GameData::PurchaseServices::ShopItem> shop;
    std::map<std::string, int32_t> costumes, boards, trucks, decks, graphics;
    std::map<std::string, std::vector<std::string>> packs;
    std::vector<std::string> removedNotes;
    int packLookups = 0;
    int64_t presentSeason = 0;
};

TEST_F(GameDataPurchasesTest, ConsumablesGrantTheShopItemsAmounts)
{
    struct Case {
        const char* id;
        int64_t quantity;
        bool granted;
        int32_t coins;
        int32_t keys;
    };
    const Case cases[] = {
        {"kv.coinpack.small", 1, true, 1000, 0},
        {"kv.coinpack.bundle", 2, true, 10000, 10}, // a coin pack that lists keys grants both
        {"kv.keypack.small", 3, true, 0, 30},
        {"kv.coinpack.missing", 1, false, 0, 0},   // no shop item
        {"kv.coindoubler.1", 1, false, 0, 0},      // in the catalogue, but no pack
        {"kv.coinpac.small", 1, false, 0, 0},
        {"m.punk", 1, false, 0, 0},
        {"", 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh save for each case keeps one grant from adding to the next.
        GameData::current = std::make_unique<GameData>();
        // The prefix alone decides this answer. "kv.coinpack.missing" counts as consumable
        // although granting it fails for want of a shop item.
        EXPECT_EQ(GameData::IsConsumable(c.id), std::string_view(c.id).starts_with("kv.coinpack.") ||
                                                    std::string_view(c.id).starts_with("kv.keypack."));
        EXPECT_EQ(GameData::ApplyConsumable(c.id, c.quantity), c.granted) << c.id;
        EXPECT_EQ(GameData::current->coinsPurchased, c.coins) << c.id;
        EXPECT_EQ(GameData::current->keysPurchased, c.keys) << c.id;
        EXPECT_EQ(GameData::GetTotalCoinCount(), c.coins) << c.id;
    }
    // A 64-bit quantity is reduced to the stored 32 bits.
    GameData::current = std::make_unique<GameData>();
    // The low 32 bits of 2^32 + 3 are 3, so the grant is 3 * 1000 coins.
    ASSERT_TRUE(GameData::ApplyConsumable("kv.coinpack.small", (int64_t{1} << 32) + 3));
    EXPECT_EQ(GameData::current->coinsPurchased, 3000);
}

TEST_F(GameDataPurchasesTest, AConsumableIsConfirmedOnlyOnceItIsOnDisk)
{
    ASSERT_TRUE(GameData::ApplyConsumable("kv.coinpack.bundle", 1));
    // No flush: the answer already means the file holds the coins.
    auto disk = OnDisk();
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->coinsPurchased, 5000);
    EXPECT_EQ(disk->keysPurchased, 5);

    // An older write queued before the grant cannot land after it.
    GameData::current->coinsByAd = 7;
    // Queues a save holding 7 ad coins, then the value is reset before the next grant. If the
    // queued write landed last, the file would show those 7 coins and only the first 5 keys.
    GameData::Save();
    GameData::current->coinsByAd = 0;
    ASSERT_TRUE(GameData::ApplyConsumable("kv.keypack.small", 1));
    // Gives any write still waiting its chance to do damage before the file is read again.
    Persist::Flush();
    disk = OnDisk();
    ASSERT_TRUE(disk);
    // The 5 keys from the bundle plus 10 from the key pack.
    EXPECT_EQ(disk->keysPurchased, 15);
    EXPECT_EQ(disk->coinsByAd, 0);
}

TEST_F(GameDataPurchasesTest, AFailedWriteGrantsNothingSoTheRetryCountsOnce)
{
    // The save folder is a file: nothing can be written below it.
    const fs::path blocked = folder / "blocked";
    std::ofstream(blocked) << "not a folder";
    GameData::SetSaveGamePath(blocked);
    EXPECT_FALSE(GameData::ApplyConsumable("kv.coinpack.small", 1));
    EXPECT_EQ(GameData::current->coinsPurchased, 0);
    // A second failure shows that attempts do not pile up. The later success must give 1000 coins,
    // not 3000.
    EXPECT_FALSE(GameData::ApplyConsumable("kv.coinpack.small", 1));
    EXPECT_EQ(GameData::current->coinsPurchased, 0);

    // The store retries once the disk is back.
    GameData::SetSaveGamePath(folder);
    EXPECT_TRUE(GameData::ApplyConsumable("kv.coinpack.small", 1));
    EXPECT_EQ(GameData::current->coinsPurchased, 1000);

    // Without a loaded save there is nowhere to keep the coins.
    GameData::current.reset();
    // With no save loaded the call refuses, so the store is not told that the coins were
    // delivered.
    EXPECT_FALSE(GameData::ApplyConsumable("kv.coinpack.small", 1));
}

TEST_F(GameDataPurchasesTest, NonConsumablesSetFlagsAndPurchasedBits)
{
    GameData::ApplyNonConsumable("kv.coindoubler.1");
    EXPECT_TRUE(GameData::HasCoinDoubler());
    EXPECT_FALSE(GameData::HasInAppPurchasedAnything()) << "the doublers do not count";
    // The coin doubler takes effect through this value, which goes to 2.
    EXPECT_EQ(GameData::GetCoinValue(), 2);
    GameData::ApplyNonConsumable("kv.keydoubler.1");
    EXPECT_TRUE(GameData::HasKeyDoubler());
    EXPECT_TRUE(removedNotes.empty()) << "flag products end the grant";
    // Removing ads counts as a purchase, unlike the doublers, but not as a costume.
    GameData::ApplyNonConsumable("korvan.removeads");
    EXPECT_TRUE(GameData::HasPaidToRemoveAds());
    EXPECT_TRUE(GameData::HasInAppPurchasedAnything());
    EXPECT_FALSE(GameData::HasInAppPurchasedAnyCostume());

    GameData::ApplyNonConsumable("m.punk");
    // One costume ID grants all four parts of that costume.
    for (int part = 0; part < 4; ++part)
        EXPECT_TRUE(GameData::GetCostumePartPurchased(3, part));
    EXPECT_TRUE(GameData::GetCostumeAvailable(3));
    EXPECT_FALSE(GameData::GetCostumeAvailable(4));
    EXPECT_TRUE(GameData::HasInAppPurchasedAnyCostume());

    GameData::ApplyNonConsumable("sb.hover");
    EXPECT_TRUE(GameData::GetSpecialBoardAvailable(2));
    EXPECT_TRUE(GameData::HasInAppPurchasedAnyBoard());
    // Whole special boards and board parts are tracked apart, so the board just granted must not
    // show up as a part.
    EXPECT_FALSE(GameData::HasInAppPurchasedAnyBoardPart());
    GameData::ApplyNonConsumable("trucks.gold");
    GameData::ApplyNonConsumable("graphic.stars");
    EXPECT_TRUE(GameData::GetBoardPartAvailable(4, GameData::Trucks));
    EXPECT_TRUE(GameData::GetBoardPartAvailable(63, GameData::Graphic));
    EXPECT_TRUE(GameData::HasInAppPurchasedAnyBoardPart());

    // One ID in two sets grants both items.
    GameData::ApplyNonConsumable("twin");
    EXPECT_TRUE(GameData::GetCostumeAvailable(5));
    EXPECT_TRUE(GameData::GetBoardPartPurchased(7, GameData::Deck));

    // The last index of a bitset is granted; one past it grants nothing.
    GameData::ApplyNonConsumable("m.last");
    EXPECT_TRUE(GameData::GetCostumePartPurchased(47, 3));
    // Copies taken before the out-of-range grants reveal any stray bit, including one that would
    // spill into a neighbouring item.
    const auto costumeBits = GameData::costumePartsIAP;
    const auto boardBits = GameData::specialBoardsIAP;
    GameData::ApplyNonConsumable("m.beyond");
    GameData::ApplyNonConsumable("sb.beyond");
    EXPECT_EQ(GameData::costumePartsIAP, costumeBits);
    EXPECT_EQ(GameData::specialBoardsIAP, boardBits);

    // Unknown ids grant nothing but still drop a notification of that id.
    GameData::ApplyNonConsumable("no.such.product");
    EXPECT_EQ(GameData::costumePartsIAP, costumeBits);
    EXPECT_EQ(removedNotes.back(), "no.such.product");

    // Nothing of this is saved.
    EXPECT_TRUE(GameData::Save());
    Persist::Flush();
    auto disk = OnDisk();
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->costumePartsUnlocked, GameData().costumePartsUnlocked);
    EXPECT_EQ(disk->specialBoardsUnlocked, GameData().specialBoardsUnlocked);
}

TEST_F(GameDataPurchasesTest, PacksGrantTheirContentsAndEndOnCycles)
{
    GameData::ApplyNonConsumable("pack.starter");
    EXPECT_TRUE(GameData::GetCostumeAvailable(3));
    EXPECT_TRUE(GameData::GetBoardPartPurchased(6, GameData::Deck));
    EXPECT_TRUE(GameData::HasCoinDoubler()) << "a pack listing a doubler sets it";
    // Contents are handled before the pack's own notification. The doubler leaves no entry because
    // flag products return early, and the empty ID leaves none either.
    EXPECT_EQ(removedNotes, (std::vector<std::string>{"m.punk", "deck.pintail", "pack.starter"}));

    // A pack naming itself, and two packs naming each other, are granted once.
    ResetPurchased();
    removedNotes.clear();
    packLookups = 0;
    GameData::ApplyNonConsumable("pack.self");
    EXPECT_TRUE(GameData::GetBoardPartPurchased(4, GameData::Trucks));
    // The outer pack.self opens and meets itself as its first item. That inner visit is not
    // expanded again but still drops its notification, then come trucks.gold and finally the outer
    // pack, hence the name at both ends.
    EXPECT_EQ(removedNotes, (std::vector<std::string>{"pack.self", "trucks.gold", "pack.self"}));
    // The chain runs from pack.a to pack.b and back to pack.a, where it stops. Both packs must
    // still grant the item listed after the repeated name.
    GameData::ApplyNonConsumable("pack.a");
    EXPECT_TRUE(GameData::GetBoardPartPurchased(63, GameData::Graphic));
    EXPECT_TRUE(GameData::GetSpecialBoardPurchased(2));
    // A loose bound over both grants: it catches runaway recursion without fixing the exact number
    // of lookups.
    EXPECT_LT(packLookups, 20);

    // A pack listing another pack twice grants its items; a second grant of
    // the same pack (a later store report) works again.
    ResetPurchased();
    GameData::ApplyNonConsumable("pack.outer");
    EXPECT_TRUE(GameData::GetCostumeAvailable(3));
    // Clearing the bits makes the second grant visible. It would fail if the guard against cycles
    // remembered packs from an earlier call.
    ResetPurchased();
    GameData::ApplyNonConsumable("pack.outer");
    EXPECT_TRUE(GameData::GetCostumeAvailable(3));
}

TEST_F(GameDataPurchasesTest, TimedPresentEverySixHours)
{
    // With no award stamped yet the wait is zero, not a span counted from some default date.
    EXPECT_EQ(GameData::TimeToNextPresent(), engine::Ticks::zero()) << "due at once before the first";
    EXPECT_TRUE(GameData::EligibleForPresentForDay());
    EXPECT_TRUE(GameData::IsPresentAvaliable());

    // Stamps the current time, from which the six hours run.
    GameData::SetPresentCollected();
    EXPECT_EQ(GameData::GetPresentsCollected(), 1);
    EXPECT_EQ(GameData::current->presentLastAwardedTime, Clock::UtcNow());
    Clock::Advance(duration_cast<engine::Ticks>(hours(5)));
    EXPECT_EQ(GameData::TimeToNextPresent(), duration_cast<engine::Ticks>(hours(1)));
    EXPECT_FALSE(GameData::EligibleForPresentForDay());
    EXPECT_FALSE(GameData::IsPresentAvaliable());
    // Stops one tick short of six hours. The following single tick makes the present due, so the
    // limit itself is included.
    Clock::Advance(duration_cast<engine::Ticks>(hours(1)) - engine::Ticks(1));
    EXPECT_FALSE(GameData::EligibleForPresentForDay());
    Clock::Advance(engine::Ticks(1));
    EXPECT_TRUE(GameData::EligibleForPresentForDay());
    Clock::Advance(duration_cast<engine::Ticks>(minutes(30)));
    // An overdue present gives a negative wait rather than zero, so callers that display it have
    // to expect values below zero.
    EXPECT_EQ(GameData::TimeToNextPresent(), -duration_cast<engine::Ticks>(minutes(30)));
}

TEST_F(GameDataPurchasesTest, SeasonalPresentIsDueAfterLocalMidnight)
{
    GameData& save = *GameData::current;
    EXPECT_FALSE(GameData::EligibleForPresentForSeason()) << "no present season";
    // Setting the season switches both present hooks, since they read this field on each call.
    presentSeason = XMAS_GIFTS;
    EXPECT_TRUE(GameData::EligibleForPresentForSeason()) << "none collected yet";

    // The zones lie on both sides of UTC so that local and UTC midnight fall far apart: local
    // midnight is 13:00 UTC on the day before at +11 and 08:00 UTC at -8. A check against the UTC
    // date would fail here.
    for (hours zone : {hours(11), hours(-8)}) {
        // Collected yesterday evening, local time.
        StandAtLocal(local_days{2018y / December / 25} + 20h, zone);
        // The second round stamps over the first, so the award time is again the evening of the
        // 25th, now in the other zone.
        GameData::SetPresentForSeasonCollected();
        EXPECT_EQ(save.presentsForSeasonIdentifier, XMAS_GIFTS);
        EXPECT_FALSE(GameData::EligibleForPresentForSeason());
        // One second before local midnight: not yet; at midnight: due, streak kept.
        Clock::SetFixedUtcNow(UtcOfLocal(local_days{2018y / December / 26} - 1s, zone));
        EXPECT_FALSE(GameData::EligibleForPresentForSeason()) << zone.count();
        Clock::SetFixedUtcNow(UtcOfLocal(local_days{2018y / December / 26} + 1s, zone));
        EXPECT_TRUE(GameData::EligibleForPresentForSeason()) << zone.count();
        EXPECT_TRUE(GameData::IsPresentAvaliable());
        EXPECT_GT(GameData::GetPresentsForSeasonCollectedStreak(), 0);
    }
    // One present for each zone.
    EXPECT_EQ(GameData::GetPresentsForSeasonCollected(), 2);
}

TEST_F(GameDataPurchasesTest, StreakHoldsForLessThanTwoWholeDays)
{
    presentSeason = XMAS_GIFTS;
    GameData& save = *GameData::current;
    const hours zone(2);
    const auto today = local_days{2018y / December / 27};
    // At 09:00 local time, today's midnight is nine hours back. The award times below are measured
    // against that midnight, not against the present moment.
    StandAtLocal(today + 9h, zone);

    struct Case {
        const char* what;
        engine::UtcDateTime last;
        int64_t identifier;
        int32_t expected;
    };
    // Whole days between the award and today's midnight decide: 4 or 38 hours make fewer than two
    // and keep the streak of 4, and so does one tick under 48 hours. Exactly 48 hours is two days
    // and breaks it. A different season breaks it whatever the time.
    const Case cases[] = {
        {"earlier today", UtcOfLocal(today + 1h, zone), XMAS_GIFTS, 4},
        {"yesterday evening", UtcOfLocal(today - 4h, zone), XMAS_GIFTS, 4},
        // 38 hours before today's midnight: one whole day.
        {"day before yesterday at 10:00", UtcOfLocal(today - 48h + 10h, zone), XMAS_GIFTS, 4},
        {"just after midnight two days ago", UtcOfLocal(today - 48h, zone) + engine::Ticks(1), XMAS_GIFTS, 4},
        {"exactly two days before midnight", UtcOfLocal(today - 48h, zone), XMAS_GIFTS, 0},
        {"three days ago", UtcOfLocal(today - 72h + 10h, zone), XMAS_GIFTS, 0},
        {"another season", UtcOfLocal(today - 4h, zone), 77, 0},
    };
    for (const Case& c : cases) {
        // All three fields are set anew for each row because the getter can change the save.
        save.presentsForSeasonCollectedStreak = 4;
        save.presentForSeasonLastAwardedTime = c.last;
        save.presentsForSeasonIdentifier = c.identifier;
        EXPECT_EQ(GameData::GetPresentsForSeasonCollectedStreak(), c.expected) << c.what;
        // Asking for a broken streak also writes the zero into the save, so this getter is not a
        // plain read.
        EXPECT_EQ(save.presentsForSeasonCollectedStreak, c.expected) << c.what;
    }

    // The present screen asks before it stamps: a broken streak starts again at 1.
    ASSERT_EQ(GameData::GetPresentsForSeasonCollectedStreak(), 0);
    // The last row left the streak at 0, so stamping now counts up to 1. The order matters, as the
    // zero comes from the question asked just before.
    GameData::SetPresentForSeasonCollected();
    EXPECT_EQ(GameData::GetPresentsForSeasonCollectedStreak(), 1);
    EXPECT_EQ(save.presentsForSeasonIdentifier, XMAS_GIFTS);

    // Outside every present season the identifier stamped is 0.
    presentSeason = 0;
    GameData::SetPresentForSeasonCollected();
    EXPECT_EQ(save.presentsForSeasonIdentifier, 0);
}

} // namespace
