#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/CrashType.h"
#include "engine/base/Clock.h"
#include "engine/base/Event.h"

namespace korvan {

class BinaryReader;
class BinaryWriter;

// The player's save data: everything the game remembers between launches,
// plus (in process-wide statics) the counters of the run in progress and the
// purchased state the store reports. Exactly one saved instance is live, the
// static `current`; every subsystem changes it in place through the static
// operations and asks for it to be written with Save. Main thread only.
class GameData {
public:
    static constexpr const char* CHRISTMAS_COSTUME = "m.xmas1";
    static constexpr int32_t DEFAULT_CHARACTER = 0;
    static constexpr int32_t CHARACTER_COUNT = 2;
    static constexpr int32_t DEFAULT_COSTUME_ZUDA = 0;
    static constexpr int32_t DEFAULT_COSTUME_RURIZ = 20;
    static constexpr int32_t DEFAULT_BOARD_INDEX = 0;
    static constexpr size_t COSTUME_BYTES = 24;
    static constexpr size_t DECK_BYTES = 4;
    static constexpr size_t TRUCK_BYTES = 4;
    static constexpr size_t GRAPHIC_BYTES = 8;
    static constexpr size_t SPECIAL_BOARD_BYTES = 3;
    static constexpr double PRESENT_INTERVAL_HOURS = 6.0;
    static constexpr int32_t PARTS_PER_COSTUME = 4;
    static constexpr int32_t PARTS_PER_BOARD = 3;
    static constexpr int32_t POWERUP_COUNT = 4;
    static constexpr uint32_t MAGIC_NONCE = 0x1600FAD1;
    static constexpr uint16_t VERSION_MAJOR = 0;
    static constexpr uint16_t VERSION_MINOR = 14;
    static constexpr uint16_t OLDEST_MINOR = 6;
    // Size of a version 0.14 record before encryption.
    static constexpr size_t RECORD_SIZE = 267;

    enum class GameFlag : uint32_t {
        None = 0,
        WatchedCutscene = 1,
        ViewedHowToPlay = 2,
        VisitedHome = 4,
        CompletedEasySections = 8,
    };

    // Board part types (BoardSkin::PartType).
    enum BoardPart : int32_t { Deck = 0, Trucks = 1, Graphic = 2 };

    // What the player data asks of subsystems above the core; the start-up
    // wiring installs them. Unset services answer as if the data set or
    // table were empty (translate gives the key itself).
    struct Services {
        std::function<std::string(std::string_view key)> translate;
        // Costume data set: index of an ID (-1 when unknown), rider of an index, count.
        std::function<int32_t(std::string_view costumeId)> costumeIndexOf;
        std::function<int32_t(int32_t costumeIndex)> costumeCharacter;
        std::function<int32_t()> costumeCount;
        std::function<int32_t()> specialBoardCount;
        // Platform achievements.
        std::function<void(std::string_view id, bool complete)> setAchievementComplete;
        std::function<void(std::string_view id, int32_t progress, int32_t target)> setAchievementProgress;
        std::function<void()> reportAllAchievements;
        // Told after every save handed to the disk (the cloud copy follows it).
        std::function<void()> saved;
    };
    static Services services;

    // ---- saved fields (new-save values) ----
    uint32_t flags = 0;
    int32_t prizesCollected = 0;
    int32_t presentsCollected = 0;
    engine::UtcDateTime presentLastAwardedTime;
    engine::UtcDateTime creationDate;
    int32_t coinsSpentPrizes = 0;
    int32_t coinsSpentProducts = 0;
    int32_t coinsCollectedTotal = 0;
    int32_t coinsByAd = 0;
    int32_t coinsByPresent = 0;
    int32_t coinsByMission = 0;
    int32_t coinsPurchased = 0;
    int32_t keysSpentRevives = 0;
    int32_t keysSpentPrizes = 0;
    int32_t keysSpentProducts = 0;
    int32_t keysCollectedTotal = 0;
    int32_t keysByAd = 0;
    int32_t keysByPresent = 0;
    int32_t keysByMission = 0;
    int32_t keysPurchased = 0;
    int32_t characterIndex = DEFAULT_CHARACTER;
    std::array<std::array<int32_t, 4>, 2> costumePartsIndex{};
    std::array<uint8_t, COSTUME_BYTES> costumePartsUnlocked{};
    std::array<int32_t, 2> trucksIndex{};
    std::array<uint8_t, TRUCK_BYTES> trucksUnlocked{};
    std::array<int32_t, 2> deckIndex{};
    std::array<uint8_t, DECK_BYTES> decksUnlocked{};
    std::array<int32_t, 2> graphicIndex{};
    std::array<uint8_t, GRAPHIC_BYTES> graphicsUnlocked{};
    std::array<int32_t, 2> specialBoardsIndex{};
    std::array<uint8_t, SPECIAL_BOARD_BYTES> specialBoardsUnlocked{};
    std::array<uint8_t, 4> powerupLevels{};
    float travelledDistanceMax = 0;
    float travelledDistanceTotal = 0;
    int32_t grindsCompletedTotal = 0;
    int32_t tricksCompletedTotal = 0;
    int32_t helicopterRidesTotal = 0;
    int32_t presentsForSeasonCollected = 0;
    int32_t presentsForSeasonCollectedStreak = 0;
    int64_t presentsForSeasonIdentifier = 0;
    engine::UtcDateTime presentForSeasonLastAwardedTime;
    uint64_t runCount = 0;

    // A new save, created now.
    GameData();
    bool operator==(const GameData&) const = default;

    // ---- process-wide statics ----
    static std::unique_ptr<GameData> current;
    static bool newSaveGame;
    static engine::Event<> gameLoaded;

    // The current run's counters (never saved).
    static float travelledDistance;
    static float travelledTime;
    static int32_t coinsCollected;
    static int32_t trickCoinsCollected;
    static int32_t keysCollected;
    static int32_t grindsCompleted;
    static int32_t tricksCompleted;
    static int32_t helicopterRides;
    static std::vector<CrashType> crashTypes;

    // What the store reports as owned (never saved; rebuilt at every launch).
    static std::array<uint8_t, COSTUME_BYTES> costumePartsIAP;
    static std::array<uint8_t, TRUCK_BYTES> trucksIAP;
    static std::array<uint8_t, DECK_BYTES> decksIAP;
    static std::array<uint8_t, GRAPHIC_BYTES> graphicsIAP;
    static std::array<uint8_t, SPECIAL_BOARD_BYTES> specialBoardsIAP;
    static bool hasCoinDoubler;
    static bool hasKeyDoubler;
    static bool adsRemoved;

    // ---- loading and saving ----
    static bool Load();
    static bool IsLoaded() { return current != nullptr; }
    static bool IsNewSaveGame() { return newSaveGame; }
    static bool Save();
    // Why the last save written did not reach the disk ("" when it did, or
    // none was written yet). A queued save counts once it ran: call
    // Persist::Flush first to know about every save asked for.
    static std::string LastSaveError();
    static engine::UtcDateTime GetCreationDate();
    static std::filesystem::path GetSaveGamePath();
    // The save's folder (tests point it at a temporary one); empty: the app's data folder.
    static void SetSaveGamePath(std::filesystem::path path);

    // The file format (version 0.14 written; minor versions 6 to 14 read).
    void SaveData(std::ostream& output) const;
    void SaveData(BinaryWriter& bin) const;
    std::vector<uint8_t> SaveData() const;
    bool LoadData(std::istream& input);
    bool LoadData(std::span<const uint8_t> content);
    bool Load_v_0_X(BinaryReader& bin, uint16_t versionMajor, uint16_t versionMinor);
    // Puts back the new-save value of every index that is out of range.
    void ClampIndices();

    // ---- flags ----
    static bool GetFlag(GameFlag flag);
    static void SetFlag(GameFlag flag);
    static void ClearFlag(GameFlag flag);
    static void SetFlag(GameFlag flag, bool state);

    // ---- rider and costumes ----
    static void SetCharacter(int32_t index);
    static int32_t GetCharacter();
    static bool SetCostumePartUnlocked(int32_t costumeindex, int32_t locationindex);
    static bool SetCostumeUnlocked(int32_t costumeIndex);
    static bool SetCostumeUnlocked(std::string_view costumeID);
    static bool GetCostumePartUnlocked(int32_t costumeindex, int32_t locationindex);
    static bool GetCostumePartPurchased(int32_t costumeindex, int32_t locationindex);
    static bool IsCostumeFree(int32_t costumeindex);
    static bool GetCostumePartAvailable(int32_t costumeIndex, int32_t locationindex);
    static bool GetCostumeAvailable(int32_t costumeIndex);
    static bool GetCostumePurchased(int32_t costumeIndex);
    static bool GetCostumeAnyPartAvaliable(int32_t costumeIndex);
    static void SetCostumeForPart(int32_t costumeIndex, int32_t locationindex);
    static void SetCostume(int32_t costumeIndex);
    static int32_t GetCostumeForPart(int32_t character, int32_t locationindex);

    // ---- board parts ----
    static std::span<uint8_t> BoardPartUnlockedArray(int32_t locationindex);
    static std::span<uint8_t> BoardPartIAPArray(int32_t locationindex);
    static std::span<int32_t> GetEquipped(int32_t locationindex);
    static bool SetBoardPartUnlocked(int32_t index, int32_t locationindex);
    static bool GetBoardPartUnlocked(int32_t index, int32_t locationindex);
    static bool GetBoardPartPurchased(int32_t index, int32_t locationindex);
    static bool GetBoardPartAvailable(int32_t boardIndex, int32_t locationindex);
    static void SetBoardPart(int32_t boardIndex, int32_t locationindex);
    static int32_t GetBoardPart(int32_t locationindex);
    static void SetSpecialBoard(int32_t index);
    static void UnsetSpecialBoard();
    static int32_t GetSpecialBoard();
    static bool UsingSpecialBoard();
    static bool SetSpecialBoardUnlocked(int32_t index);
    static bool GetSpecialBoardUnlocked(int32_t index);
    static bool GetSpecialBoardPurchased(int32_t index);
    static bool GetSpecialBoardAvailable(int32_t index);

    // ---- coins and keys ----
    static int32_t GetCoinValue();
    static void AddCollectedCoin(int32_t multi);
    static void AddTrickCoins(int32_t count);
    static void AddCoinsByAd(int32_t count);
    static void AddPresentCoins(int32_t count);
    static void AddMissionCoins(int32_t count);
    static void SpendCoinsOnPrize(int32_t count);
    static void SpendCoinsOnProduct(int32_t count);
    static int32_t GetTotalCoinCount();
    static int32_t GetCoinEarnTotal();
    static int32_t GetKeysValue();
    static void AddCollectedKey(int32_t multiplier);
    static void AddKeysByAd(int32_t count);
    static void AddPresentKeys(int32_t count);
    static void AddMissionKeys(int32_t count);
    static void SpendKeysOnRevive(int32_t count);
    static void SpendKeysOnPrize(int32_t count);
    static void SpendKeysOnProduct(int32_t count);
    static int32_t GetTotalKeyCount();
    static int32_t GetKeyEarnTotal();
    static bool HasCoinDoubler() { return hasCoinDoubler; }
    static bool HasKeyDoubler() { return hasKeyDoubler; }

    // ---- powerups ----
    static void SetPowerupLevel(int32_t index, int32_t level);
    static int32_t GetPowerupLevel(int32_t index);

    // ---- the run and statistics ----
    static CrashType crashType();
    static void ApplySessionStats();
    static void ResetSessionStats();
    static float GetTravelledDistanceMax();
    static float GetTravelledDistanceTotal();
    static void ApplyAchievements();
    static std::string SpecialBoardsOwnedPercentage();
    static std::string CostumesOwnedPercentage();
    static void AddStatPair(std::string_view descLookup, std::string value, std::vector<std::string>& list);
    static std::vector<std::string> GetStatsForTicker();

    // ---- store purchases ----
    static constexpr const char* UNLOCK_ADS_PRODUCT_ID = "korvan.removeads";
    static constexpr const char* COIN_DOUBLER_PRODUCT_ID = "kv.coindoubler.1";
    static constexpr const char* KEY_DOUBLER_PRODUCT_ID = "kv.keydoubler.1";
    static constexpr const char* PRODUCT_ID_COINPACK_PREFIX = "kv.coinpack.";
    static constexpr const char* PRODUCT_ID_KEYPACK_PREFIX = "kv.keypack.";

    // What the purchase and present operations ask of the shop catalogue,
    // the item data sets, the purchase packs, the notifications and the
    // seasons; the start-up wiring installs them. Unset hooks answer as if
    // nothing were known (no item, no pack, no present season).
    struct PurchaseServices {
        // What one purchase of a plain store item gives.
        struct ShopItem {
            int32_t coins = 0;
            int32_t keys = 0;
        };
        std::function<std::optional<ShopItem>(std::string_view productId)> shopItem;
        // Index of an ID in the special-board, trucks, deck and graphic data
        // sets, -1 when unknown (costumes: services.costumeIndexOf).
        std::function<int32_t(std::string_view id)> specialBoardIndexOf;
        std::function<int32_t(std::string_view id)> truckIndexOf;
        std::function<int32_t(std::string_view id)> deckIndexOf;
        std::function<int32_t(std::string_view id)> graphicIndexOf;
        // The product ids a purchase pack grants; nullopt when the id is no pack.
        std::function<std::optional<std::vector<std::string>>(std::string_view productId)> packProductIds;
        // Removes the store notification of a product.
        std::function<void(std::string_view productId)> removeNotification;
        // An active season hands out presents; the identifier of the first such season (0: none).
        std::function<bool()> usingPresents;
        std::function<int64_t()> presentsSeasonIdentifier;
    };
    static PurchaseServices purchaseServices;

    // Coin and key packs are the consumables.
    static bool IsConsumable(std::string_view product_id);
    // Adds quantity times the pack's coins and keys to the purchased totals
    // and writes the save before answering: true only once the grant is on
    // disk. False (and nothing granted) for an id that is no pack, a pack
    // without shop item, no loaded save, or a failed write.
    static bool ApplyConsumable(std::string_view product_id, int64_t quantity);
    // Grants a non-consumable: the ad removal, a doubler, the items with
    // that ID in the data sets and the contents of the pack with that id
    // (each pack once per grant, so packs that name themselves or each
    // other end). Held in memory only.
    static void ApplyNonConsumable(std::string_view product_id);
    static bool HasPaidToRemoveAds() { return adsRemoved; }
    static bool HasInAppPurchasedAnyCostume();
    static bool HasInAppPurchasedAnyBoardPart();
    static bool HasInAppPurchasedAnyBoard();
    // Any item or the ad removal; the doublers do not count.
    static bool HasInAppPurchasedAnything();

    // ---- presents ----
    // The present timers' clock: the device's UTC time corrected by the
    // offset to a time server that the start-up wiring installs (none: no
    // correction); season days end at the local midnight of that clock.
    // presentClockVerified tells whether the offset was measured since the
    // device clock last moved. A stamp later than now is brought back to now
    // on a verified clock (a wait is then one interval); on one that is not
    // verified the stamp is kept and nothing is due before the clock passes
    // it, so a clock moved back never hands a present out early.
    static std::function<engine::Ticks()> presentClockOffset;
    static std::function<bool()> presentClockVerified;
    static engine::UtcDateTime PresentNow();
    // Zero before the first timed present; else the last one + 6 hours - now
    // (negative once due).
    static engine::Ticks TimeToNextPresent();
    static bool EligibleForPresentForDay();
    static void SetPresentCollected();
    static int32_t GetPresentsCollected();
    // A present season is active and no seasonal present was collected
    // since today's local midnight.
    static bool EligibleForPresentForSeason();
    static void SetPresentForSeasonCollected();
    static int32_t GetPresentsForSeasonCollected();
    // The streak while it holds (same season, last present less than two
    // whole days before today's midnight); else it is reset to 0.
    static int32_t GetPresentsForSeasonCollectedStreak();
    static bool IsPresentAvaliable();

    // ---- bitsets (bit b in byte b / 8, least significant bit first) ----
    // False (and nothing set) for an index outside the set.
    static bool SetBit(std::span<uint8_t> bits, int32_t index);
    // Adds to a saved counter as a plain 32-bit sum: it wraps, as the
    // balances do, whatever a save holds.
    static void AddCounter(int32_t& field, int32_t count);
    // Reads exactly count bytes into the start of buffer (the save reader's
    // byte blocks); fewer bytes left is a read error.
    static void BufferRead(BinaryReader& bin, std::span<uint8_t> buffer, size_t count);
    static bool GetBit(std::span<const uint8_t> bits, int32_t index);

private:
    static std::filesystem::path savePath;
};

constexpr GameData::GameFlag operator|(GameData::GameFlag a, GameData::GameFlag b)
{
    return static_cast<GameData::GameFlag>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

} // namespace korvan
