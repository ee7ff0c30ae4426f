// Store purchases and presents of the player data.

#include <algorithm>
#include <chrono>
#include <set>
#include <string>

#include "core/GameData.h"
#include "core/Persist.h"
#include "core/ZindleString.h"

namespace korvan {

GameData::PurchaseServices GameData::purchaseServices;

namespace {

constexpr int32_t COSTUME_LIMIT = static_cast<int32_t>(GameData::COSTUME_BYTES * 8 / GameData::PARTS_PER_COSTUME);

// The loaded save; before the first load a scratch instance, so that a stray
// call never touches freed memory.
GameData& Cur()
{
    static GameData scratch;
    return GameData::current ? *GameData::current : scratch;
}

int32_t IndexIn(const std::function<int32_t(std::string_view)>& lookup, std::string_view id)
{
    return lookup ? lookup(id) : -1;
}

// A stored 32-bit counter plus quantity × amount, reduced to 32 bits the way
// the store's 64-bit quantity always was (wrapping, never undefined).
int32_t AddWrapped(int32_t counter, int64_t quantity, int32_t amount)
{
    uint64_t product = static_cast<uint64_t>(quantity) * static_cast<uint64_t>(static_cast<int64_t>(amount));
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<uint32_t>(counter)) + product));
}

// Writes the save now and reports the outcome of the write itself. Writes
// queued before (older content of the same files) are waited for first, so
// none of them can land after this one.
bool SaveNow()
{
    if (!GameData::current)
        return false;
    std::vector<uint8_t> bytes = GameData::current->SaveData();
    Persist::Flush();
    const std::string base = (GameData::GetSaveGamePath() / "savegame").string();
    return Persist::SaveDataWithBackupSync(
        base + ".dat", base + ".tmp", base + ".old",
        [&bytes](std::ostream& output) {
            output.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        },
        true);
}

bool AnyByte(std::span<const uint8_t> bits)
{
    return std::any_of(bits.begin(), bits.end(), [](uint8_t b) { return b != 0; });
}

void GrantNonConsumable(std::string_view id, std::set<std::string, std::less<>>& packsGranted)
{
    auto& services = GameData::purchaseServices;
    if (id == GameData::UNLOCK_ADS_PRODUCT_ID) {
        GameData::adsRemoved = true;
        return;
    }
    if (id == GameData::COIN_DOUBLER_PRODUCT_ID) {
        GameData::hasCoinDoubler = true;
        return;
    }
    if (id == GameData::KEY_DOUBLER_PRODUCT_ID) {
        GameData::hasKeyDoubler = true;
        return;
    }

    // Every data set that knows the id grants its item.
    int32_t costume = IndexIn(GameData::services.costumeIndexOf, id);
    if (costume >= 0 && costume < COSTUME_LIMIT)
        for (int32_t part = 0; part < GameData::PARTS_PER_COSTUME; ++part)
            GameData::SetBit(GameData::costumePartsIAP, costume * GameData::PARTS_PER_COSTUME + part);
    GameData::SetBit(GameData::specialBoardsIAP, IndexIn(services.specialBoardIndexOf, id));
    GameData::SetBit(GameData::trucksIAP, IndexIn(services.truckIndexOf, id));
    GameData::SetBit(GameData::decksIAP, IndexIn(services.deckIndexOf, id));
    GameData::SetBit(GameData::graphicsIAP, IndexIn(services.graphicIndexOf, id));

    // A pack grants its contents, each pack once per grant: a pack that
    // names itself, or packs that name each other, end here.
    if (services.packProductIds && !packsGranted.contains(id)) {
        if (auto contents = services.packProductIds(id)) {
            packsGranted.emplace(id);
            for (const std::string& item : *contents)
                if (!item.empty())
                    GrantNonConsumable(item, packsGranted);
        }
    }

    if (services.removeNotification)
        services.removeNotification(id);
}

// Today's local midnight, by the present clock, as a UTC instant.
engine::UtcDateTime LocalMidnightUtc()
{
    const engine::UtcDateTime now = korvan::GameData::PresentNow();
    return engine::Clock::ToUtc(std::chrono::floor<std::chrono::days>(engine::Clock::ToLocal(now)));
}

// A stamp later than the present clock's now. On a verified clock the stamp
// was made while the device ran ahead: it is brought back to now, so the
// wait is one interval. On a clock not yet verified it is kept, since the
// device may be the one that is behind: correcting the stamp there would
// hand the present out early once the clock is put right.
bool StampAhead(engine::UtcDateTime& stamp, engine::UtcDateTime now)
{
    if (stamp <= now)
        return false;
    auto& verified = korvan::GameData::presentClockVerified;
    if (verified && verified()) {
        stamp = now;
        return false;
    }
    return true;
}

int64_t PresentSeasonIdentifier()
{
    auto& services = GameData::purchaseServices;
    return services.presentsSeasonIdentifier ? services.presentsSeasonIdentifier() : 0;
}

} // namespace

// ---------------------------------------------------------------- purchases

bool GameData::IsConsumable(std::string_view product_id)
{
    return ZindleString::StartsWith(product_id, PRODUCT_ID_COINPACK_PREFIX) ||
           ZindleString::StartsWith(product_id, PRODUCT_ID_KEYPACK_PREFIX);
}

bool GameData::ApplyConsumable(std::string_view product_id, int64_t quantity)
{
    if (!IsConsumable(product_id) || !purchaseServices.shopItem)
        return false;
    auto item = purchaseServices.shopItem(product_id);
    if (!item || !current)
        return false;
    GameData& save = *current;
    const int32_t coinsBefore = save.coinsPurchased;
    const int32_t keysBefore = save.keysPurchased;
    save.coinsPurchased = AddWrapped(coinsBefore, quantity, item->coins);
    save.keysPurchased = AddWrapped(keysBefore, quantity, item->keys);
    if (SaveNow())
        return true;
    // Not on disk: the store keeps the purchase pending and asks again, so
    // the grant is taken back rather than counted twice.
    save.coinsPurchased = coinsBefore;
    save.keysPurchased = keysBefore;
    return false;
}

void GameData::ApplyNonConsumable(std::string_view product_id)
{
    std::set<std::string, std::less<>> packsGranted;
    GrantNonConsumable(product_id, packsGranted);
}

bool GameData::HasInAppPurchasedAnyCostume()
{
    return AnyByte(costumePartsIAP);
}

bool GameData::HasInAppPurchasedAnyBoardPart()
{
    return AnyByte(trucksIAP) || AnyByte(decksIAP) || AnyByte(graphicsIAP);
}

bool GameData::HasInAppPurchasedAnyBoard()
{
    return AnyByte(specialBoardsIAP);
}

bool GameData::HasInAppPurchasedAnything()
{
    return HasInAppPurchasedAnyBoard() || HasInAppPurchasedAnyBoardPart() || HasInAppPurchasedAnyCostume() ||
           adsRemoved;
}

// ---------------------------------------------------------------- presents

std::function<engine::Ticks()> GameData::presentClockOffset;
std::function<bool()> GameData::presentClockVerified;

engine::UtcDateTime GameData::PresentNow()
{
    engine::UtcDateTime now = engine::Clock::UtcNow();
    if (presentClockOffset)
        now += presentClockOffset();
    return now;
}

engine::Ticks GameData::TimeToNextPresent()
{
    GameData& save = Cur();
    if (save.presentsCollected == 0)
        return engine::Ticks::zero();
    const engine::UtcDateTime now = PresentNow();
    constexpr engine::Ticks interval = std::chrono::hours(6);
    if (StampAhead(save.presentLastAwardedTime, now))
        return interval; // not due before the clock is past the stamp again
    return save.presentLastAwardedTime + interval - now;
}

bool GameData::EligibleForPresentForDay()
{
    return TimeToNextPresent() <= engine::Ticks::zero();
}

void GameData::SetPresentCollected()
{
    GameData& save = Cur();
    save.presentLastAwardedTime = PresentNow();
    AddCounter(save.presentsCollected, 1);
}

int32_t GameData::GetPresentsCollected()
{
    return Cur().presentsCollected;
}

bool GameData::EligibleForPresentForSeason()
{
    if (!purchaseServices.usingPresents || !purchaseServices.usingPresents())
        return false;
    GameData& save = Cur();
    if (save.presentsForSeasonCollected == 0)
        return true;
    if (StampAhead(save.presentForSeasonLastAwardedTime, PresentNow()))
        return false;
    return save.presentForSeasonLastAwardedTime < LocalMidnightUtc();
}

void GameData::SetPresentForSeasonCollected()
{
    GameData& save = Cur();
    save.presentForSeasonLastAwardedTime = PresentNow();
    AddCounter(save.presentsForSeasonCollected, 1);
    save.presentsForSeasonIdentifier = PresentSeasonIdentifier();
    AddCounter(save.presentsForSeasonCollectedStreak, 1);
}

int32_t GameData::GetPresentsForSeasonCollected()
{
    return Cur().presentsForSeasonCollected;
}

int32_t GameData::GetPresentsForSeasonCollectedStreak()
{
    GameData& save = Cur();
    // Whole days, cut towards zero: a present collected after today's
    // midnight is 0 days old.
    const auto days =
        std::chrono::duration_cast<std::chrono::days>(LocalMidnightUtc() - save.presentForSeasonLastAwardedTime);
    if (PresentSeasonIdentifier() == save.presentsForSeasonIdentifier && days.count() < 2)
        return save.presentsForSeasonCollectedStreak;
    save.presentsForSeasonCollectedStreak = 0;
    return 0;
}

bool GameData::IsPresentAvaliable()
{
    return EligibleForPresentForDay() || EligibleForPresentForSeason();
}

} // namespace korvan
