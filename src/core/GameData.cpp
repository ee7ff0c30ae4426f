/*
 * Keeps the player's progress in one loaded save object and the counters of the current run in
 * statics beside it. Load reads an acceptable copy into a fresh instance, clamps its indices,
 * installs it as current and then fires gameLoaded; Save serialises current and hands the bytes to
 * Persist. The static accessors reach the save through Cur(). Run counters gather apart from the
 * save until ApplySessionStats folds them into the lifetime totals. Purchases sit in static bit
 * arrays that SaveData does not write, and an item is available when it is either unlocked in the
 * save or purchased.
 */
#include "core/GameData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <system_error>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/Persist.h"
#include "engine/base/Log.h"
#include "engine/io/AppFolders.h"

namespace korvan {
namespace fs = std::filesystem;

GameData::Services GameData::services;
std::unique_ptr<GameData> GameData::current;
bool GameData::newSaveGame = false;
engine::Event<> GameData::gameLoaded;
float GameData::travelledDistance = 0;
float GameData::travelledTime = 0;
int32_t GameData::coinsCollected = 0;
int32_t GameData::trickCoinsCollected = 0;
int32_t GameData::keysCollected = 0;
int32_t GameData::grindsCompleted = 0;
int32_t GameData::tricksCompleted = 0;
int32_t GameData::helicopterRides = 0;
std::vector<CrashType> GameData::crashTypes = [] {
    std::vector<CrashType> v;
    v.reserve(2);
    return v;
}();
std::array<uint8_t, GameData::COSTUME_BYTES> GameData::costumePartsIAP{};
std::array<uint8_t, GameData::TRUCK_BYTES> GameData::trucksIAP{};
std::array<uint8_t, GameData::DECK_BYTES> GameData::decksIAP{};
std::array<uint8_t, GameData::GRAPHIC_BYTES> GameData::graphicsIAP{};
std::array<uint8_t, GameData::SPECIAL_BOARD_BYTES> GameData::specialBoardsIAP{};
bool GameData::hasCoinDoubler = false;
bool GameData::hasKeyDoubler = false;
bool GameData::adsRemoved = false;
fs::path GameData::savePath;

namespace {

// ClampIndices accepts levels 1 to this one; a loaded level outside that range goes back to the
// default.
constexpr int32_t POWERUP_MAX_LEVEL = 5;

void AddTo(int32_t& field, int32_t count)
{
    GameData::AddCounter(field, count);
}

int32_t Times(int32_t a, int32_t b)
{
    // Multiplying as unsigned makes an overflow wrap modulo 2^32, where a signed overflow would be
    // undefined behaviour.
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// The bit of a costume part, or -1 when it lies beyond the costume sets.
int32_t CostumeBit(int32_t costumeindex, int32_t locationindex)
{
    // The division drops leftover bits that could not hold a whole costume.
    constexpr int32_t costumes = static_cast<int32_t>(GameData::COSTUME_BYTES * 8) / GameData::PARTS_PER_COSTUME;
    if (locationindex < 0 || locationindex >= GameData::PARTS_PER_COSTUME || costumeindex < 0 ||
        costumeindex >= costumes)
        return -1;
    // Costumes lie one after another, so costume 3, part 2 is bit 3 × PARTS_PER_COSTUME + 2.
    // Callers pass the -1 above straight on, since SetBit and GetBit refuse negative indices.
    return costumeindex * GameData::PARTS_PER_COSTUME + locationindex;
}

// A number with digit grouping and a fixed count of decimals ("N0", "N1").
std::string FormatGrouped(double value, int decimals)
{
    char buffer[64];
    // The sign is taken off here so that the grouping below counts digits only. The largest float
    // has 39 digits before the point, so the values formatted in this file fit the buffer.
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(value));
    std::string digits(buffer);
    size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : digits.substr(point);
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        // Commas are placed by the digits still to come: in 12345 the one at i = 2 has three left,
        // which gives 12,345.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped.push_back(',');
        grouped.push_back(whole[i]);
    }
    // The sign returns only if a digit other than zero survived the rounding, so -0.04 with one
    // decimal reads 0.0 and not -0.0.
    bool negative = value < 0 && std::any_of(digits.begin(), digits.end(), [](char c) { return c >= '1' && c <= '9'; });
    return (negative ? "-" : "") + grouped + fraction;
}

std::string Percentage(int32_t owned, int32_t total)
{
    // An empty set counts as 0% instead of dividing by zero; 2 of 3 gives 67%.
    double share = total > 0 ? static_cast<double>(owned) / total * 100.0 : 0.0;
    return FormatGrouped(share, 0) + "%";
}

void WriteDate(BinaryWriter& bin, engine::UtcDateTime date)
{
    bin.WriteInt64(engine::Clock::ToFileTicks(date));
}

engine::UtcDateTime ReadDate(BinaryReader& bin)
{
    auto date = engine::Clock::FromFileTicks(bin.ReadInt64());
    // Uses the reader's own error type, so that LoadData's catch refuses a file with an impossible
    // date just as it refuses one that ends too early.
    if (!date)
        throw BinaryReader::Error("date out of range");
    return *date;
}

// Where an unreadable copy is moved aside: ".bad" appended, numbered when an
// earlier unreadable copy already lies there, so none is ever replaced.
fs::path AsideName(const fs::path& copy)
{
    fs::path aside = copy.string() + ".bad";
    std::error_code ec;
    // savegame.dat.bad is tried first, then savegame.dat.bad1, savegame.dat.bad2 and so on. If the
    // existence check itself fails, exists returns false and the loop ends with the name it has.
    for (int n = 1; fs::exists(aside, ec); ++n)
        aside = copy.string() + ".bad" + std::to_string(n);
    return aside;
}

// The loaded save. Operations expect one; before the first load they act
// on a scratch instance so that a stray call can never touch freed memory.
GameData& Cur()
{
    // What is written to the scratch instance stays there: Save does nothing without a current
    // save, and Load builds its own instance.
    static GameData scratch;
    return GameData::current ? *GameData::current : scratch;
}

} // namespace

// Sets up a new player's save. The same values serve two more purposes: LoadData leaves them in
// place for fields an older file lacks, and ClampIndices falls back to them for entries out of
// range. Changing a default here therefore also changes how older or damaged saves come out.
GameData::GameData()
{
    auto now = engine::Clock::UtcNow();
    presentLastAwardedTime = now;
    creationDate = now;
    presentForSeasonLastAwardedTime = now;
    costumePartsIndex[0].fill(DEFAULT_COSTUME_ZUDA);
    costumePartsIndex[1].fill(DEFAULT_COSTUME_RURIZ);
    // The outfits worn by default must also be unlocked, or a new player would be wearing parts
    // that GetCostumePartAvailable reports as unavailable. The board parts below follow the same
    // rule.
    for (int32_t part = 0; part < PARTS_PER_COSTUME; ++part) {
        SetBit(costumePartsUnlocked, DEFAULT_COSTUME_ZUDA * PARTS_PER_COSTUME + part);
        SetBit(costumePartsUnlocked, DEFAULT_COSTUME_RURIZ * PARTS_PER_COSTUME + part);
    }
    trucksIndex.fill(DEFAULT_BOARD_INDEX);
    deckIndex.fill(DEFAULT_BOARD_INDEX);
    graphicIndex.fill(DEFAULT_BOARD_INDEX);
    SetBit(trucksUnlocked, DEFAULT_BOARD_INDEX);
    SetBit(decksUnlocked, DEFAULT_BOARD_INDEX);
    SetBit(graphicsUnlocked, DEFAULT_BOARD_INDEX);
    // -1 stands for no special board, which is what UsingSpecialBoard tests for.
    specialBoardsIndex.fill(-1);
    powerupLevels.fill(1);
}

// ---------------------------------------------------------------- bitsets

bool GameData::SetBit(std::span<uint8_t> bits, int32_t index)
{
    // An empty span has no bits, so every index is refused. The board part methods rely on this
    // for unknown locations, where they receive an empty span.
    if (index < 0 || static_cast<size_t>(index) >= bits.size() * 8)
        return false;
    // Index 10 falls in byte 1 with mask 4.
    bits[static_cast<size_t>(index) / 8] |= static_cast<uint8_t>(1u << (index % 8));
    return true;
}

bool GameData::GetBit(std::span<const uint8_t> bits, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= bits.size() * 8)
        return false;
    return (bits[static_cast<size_t>(index) / 8] >> (index % 8)) & 1u;
}

void GameData::AddCounter(int32_t& field, int32_t count)
{
    // Wraps on overflow instead of being undefined: 2147483647 plus 1 becomes -2147483648. A
    // negative count subtracts.
    field = static_cast<int32_t>(static_cast<uint32_t>(field) + static_cast<uint32_t>(count));
}

// Fills the first count bytes of the buffer and leaves the rest as they were. Older files with
// shorter bit sets depend on that: the bits beyond their length keep what the constructor put
// there.
void GameData::BufferRead(BinaryReader& bin, std::span<uint8_t> buffer, size_t count)
{
    if (count > buffer.size())
        throw BinaryReader::Error("byte block larger than its field");
    bin.ReadInto(buffer.first(count));
}

// ---------------------------------------------------------------- file format

void GameData::SaveData(BinaryWriter& bin) const
{
    // The order and widths from here on are the file format and must mirror what Load_v_0_X reads
    // for the newest minor version. A field added or moved here needs the same change there, under
    // a higher minor version, or existing saves are read out of step.
    bin.WriteUInt32(MAGIC_NONCE);
    bin.WriteUInt16(VERSION_MAJOR);
    bin.WriteUInt16(VERSION_MINOR);
    bin.WriteUInt32(flags);
    WriteDate(bin, creationDate);
    bin.WriteInt32(prizesCollected);
    bin.WriteInt32(presentsCollected);
    WriteDate(bin, presentLastAwardedTime);
    bin.WriteInt32(presentsForSeasonCollected);
    WriteDate(bin, presentForSeasonLastAwardedTime);
    bin.WriteInt64(presentsForSeasonIdentifier);
    bin.WriteInt32(presentsForSeasonCollectedStreak);
    bin.WriteInt32(grindsCompletedTotal);
    bin.WriteInt32(tricksCompletedTotal);
    bin.WriteInt32(helicopterRidesTotal);
    for (int32_t v : {coinsSpentPrizes, coinsSpentProducts, coinsCollectedTotal, coinsByAd, coinsByPresent,
                      coinsByMission, coinsPurchased})
        bin.WriteInt32(v);
    for (int32_t v : {keysSpentRevives, keysSpentPrizes, keysSpentProducts, keysCollectedTotal, keysByAd,
                      keysByPresent, keysByMission, keysPurchased})
        bin.WriteInt32(v);
    bin.WriteInt32(characterIndex);
    for (const auto& rider : costumePartsIndex)
        for (int32_t v : rider)
            bin.WriteInt32(v);
    // Bit sets are written raw, without a length, so their size constants are part of the format.
    // Growing one calls for a version check in the loader, like those it has for the costume and
    // special board sets.
    bin.WriteBytes(costumePartsUnlocked);
    for (int32_t v : trucksIndex)
        bin.WriteInt32(v);
    bin.WriteBytes(trucksUnlocked);
    for (int32_t v : deckIndex)
        bin.WriteInt32(v);
    bin.WriteBytes(decksUnlocked);
    for (int32_t v : graphicIndex)
        bin.WriteInt32(v);
    bin.WriteBytes(graphicsUnlocked);
    for (int32_t v : specialBoardsIndex)
        bin.WriteInt32(v);
    bin.WriteBytes(specialBoardsUnlocked);
    bin.WriteFloat(travelledDistanceMax);
    bin.WriteFloat(travelledDistanceTotal);
    bin.WriteBytes(powerupLevels);
    bin.WriteUInt64(runCount);
    // Repeating the opening number lets the loader notice that its reads ended at the wrong place.
    bin.WriteUInt32(MAGIC_NONCE);
}

std::vector<uint8_t> GameData::SaveData() const
{
    BinaryWriter bin;
    SaveData(bin);
    return bin.TakeBytes();
}

void GameData::SaveData(std::ostream& output) const
{
    // Serialised in memory first, so the stream receives the whole save in a single write.
    auto bytes = SaveData();
    output.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool GameData::LoadData(std::istream& input)
{
    std::vector<uint8_t> content{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    return LoadData(content);
}

// Returns false for a wrong opening number, an unsupported version, a read past the end or a wrong
// closing number. By then some fields may already be overwritten, so call it on a fresh instance
// and drop that instance on failure, as Load does.
bool GameData::LoadData(std::span<const uint8_t> content)
{
    try {
        BinaryReader bin(content);
        if (bin.ReadUInt32() != MAGIC_NONCE)
            return false;
        uint16_t major = bin.ReadUInt16();
        uint16_t minor = bin.ReadUInt16();
        // A higher minor version is refused as well, because its layout is not known here.
        if (major != VERSION_MAJOR || minor < OLDEST_MINOR || minor > VERSION_MINOR)
            return false;
        return Load_v_0_X(bin, major, minor);
    } catch (const BinaryReader::Error&) {
        return false;
    }
}

// Reads every supported layout in one pass, with checks on the minor version m for the fields that
// came later. A file with m = 12, for example, has the season fields but neither the creation date
// nor the grind, trick and helicopter totals. Skipped fields keep their constructor values. Each
// check must match the layout of its version exactly, because one wrong width shifts everything
// after it.
bool GameData::Load_v_0_X(BinaryReader& bin, uint16_t /*versionMajor*/, uint16_t m)
{
    flags = bin.ReadUInt32();
    // Before version 14 no creation date was stored, so the moment of loading stands in for it.
    creationDate = m >= 14 ? ReadDate(bin) : engine::Clock::UtcNow();
    prizesCollected = bin.ReadInt32();
    presentsCollected = bin.ReadInt32();
    presentLastAwardedTime = ReadDate(bin);
    if (m >= 12) {
        presentsForSeasonCollected = bin.ReadInt32();
        presentForSeasonLastAwardedTime = ReadDate(bin);
        presentsForSeasonIdentifier = bin.ReadInt64();
        presentsForSeasonCollectedStreak = bin.ReadInt32();
        if (m >= 13) {
            grindsCompletedTotal = bin.ReadInt32();
            tricksCompletedTotal = bin.ReadInt32();
            helicopterRidesTotal = bin.ReadInt32();
        }
    }
    for (int32_t* v : {&coinsSpentPrizes, &coinsSpentProducts, &coinsCollectedTotal, &coinsByAd, &coinsByPresent,
                       &coinsByMission, &coinsPurchased})
        *v = bin.ReadInt32();
    for (int32_t* v : {&keysSpentRevives, &keysSpentPrizes, &keysSpentProducts, &keysCollectedTotal, &keysByAd,
                       &keysByPresent, &keysByMission, &keysPurchased})
        *v = bin.ReadInt32();
    characterIndex = bin.ReadInt32();

    // Files before version 9 hold one rider, so the second rider's outfit and the second board
    // slots keep their defaults.
    const size_t riders = m >= 9 ? 2 : 1;
    for (size_t r = 0; r < riders; ++r)
        for (auto& v : costumePartsIndex[r])
            v = bin.ReadInt32();
    // Before version 11 the set was 16 bytes long; the bytes after those stay as the constructor
    // left them.
    BufferRead(bin, costumePartsUnlocked, m >= 11 ? COSTUME_BYTES : 16);
    for (size_t s = 0; s < riders; ++s)
        trucksIndex[s] = bin.ReadInt32();
    BufferRead(bin, trucksUnlocked, TRUCK_BYTES);
    for (size_t s = 0; s < riders; ++s)
        deckIndex[s] = bin.ReadInt32();
    BufferRead(bin, decksUnlocked, DECK_BYTES);
    for (size_t s = 0; s < riders; ++s)
        graphicIndex[s] = bin.ReadInt32();
    BufferRead(bin, graphicsUnlocked, GRAPHIC_BYTES);
    for (size_t s = 0; s < riders; ++s)
        specialBoardsIndex[s] = bin.ReadInt32();
    // Before version 10 only two bytes of special board bits were stored.
    BufferRead(bin, specialBoardsUnlocked, m >= 10 ? SPECIAL_BOARD_BYTES : 2);
    travelledDistanceMax = bin.ReadFloat();
    travelledDistanceTotal = bin.ReadFloat();
    // Files before version 7 leave all powerups at level 1, and version 7 itself has levels but no
    // run count.
    if (m >= 7) {
        BufferRead(bin, powerupLevels, powerupLevels.size());
        if (m >= 8)
            runCount = bin.ReadUInt64();
    }
    // If the closing number is not exactly here, some earlier read was out of step, and the values
    // above cannot be relied on even though none of the reads failed.
    if (bin.ReadUInt32() != MAGIC_NONCE)
        return false;

    // Saves from before the second rider carry a 16-byte costume set whose
    // byte 10 holds the second rider's default costume bits; the file's byte
    // replaced them, so the default costume is given back.
    if (m < 9)
        for (int32_t part = 0; part < PARTS_PER_COSTUME; ++part)
            SetBit(costumePartsUnlocked, DEFAULT_COSTUME_RURIZ * PARTS_PER_COSTUME + part);
    return true;
}

// Replaces each index or level that is out of range with the constructor's default and leaves its
// neighbours alone, so one bad value does not cost the player the rest of the save. Load calls it
// before the instance becomes current.
void GameData::ClampIndices()
{
    const GameData fresh;
    const int32_t costumeLimit = static_cast<int32_t>(COSTUME_BYTES * 8 / PARTS_PER_COSTUME);
    // The limit is the smaller of the number of costumes that exist and the number the bit set can
    // hold. Without the costumeCount service only the bit set limits it.
    const int32_t costumeCount = services.costumeCount ? std::min(services.costumeCount(), costumeLimit) : costumeLimit;
    if (characterIndex < 0 || characterIndex >= CHARACTER_COUNT)
        characterIndex = fresh.characterIndex;
    for (size_t r = 0; r < costumePartsIndex.size(); ++r)
        for (size_t p = 0; p < costumePartsIndex[r].size(); ++p)
            if (costumePartsIndex[r][p] < 0 || costumePartsIndex[r][p] >= costumeCount)
                costumePartsIndex[r][p] = fresh.costumePartsIndex[r][p];
    // min is inclusive and limit exclusive. With a limit of 16, slot value 15 stays and 16 is
    // reset.
    auto clampSlots = [](std::array<int32_t, 2>& slots, const std::array<int32_t, 2>& defaults, int32_t min,
                         int32_t limit) {
        for (size_t s = 0; s < slots.size(); ++s)
            if (slots[s] < min || slots[s] >= limit)
                slots[s] = defaults[s];
    };
    clampSlots(trucksIndex, fresh.trucksIndex, 0, static_cast<int32_t>(TRUCK_BYTES * 8));
    clampSlots(deckIndex, fresh.deckIndex, 0, static_cast<int32_t>(DECK_BYTES * 8));
    clampSlots(graphicIndex, fresh.graphicIndex, 0, static_cast<int32_t>(GRAPHIC_BYTES * 8));
    const int32_t boardLimit = services.specialBoardCount
                                   ? std::min<int32_t>(services.specialBoardCount(), SPECIAL_BOARD_BYTES * 8)
                                   : static_cast<int32_t>(SPECIAL_BOARD_BYTES * 8);
    // The minimum of -1 keeps "no special board" as a valid choice; 0 would reset it needlessly.
    clampSlots(specialBoardsIndex, fresh.specialBoardsIndex, -1, boardLimit);
    // Levels 0 and 6 both go back to 1.
    for (size_t i = 0; i < powerupLevels.size(); ++i)
        if (powerupLevels[i] < 1 || powerupLevels[i] > POWERUP_MAX_LEVEL)
            powerupLevels[i] = fresh.powerupLevels[i];
}

// ---------------------------------------------------------------- load and save

void GameData::SetSaveGamePath(fs::path path)
{
    savePath = std::move(path);
}

fs::path GameData::GetSaveGamePath()
{
    // The default folder is looked up on first use and then remembered. Setting an empty path
    // makes the next call look it up again.
    if (savePath.empty())
        savePath = fs::absolute(engine::AppFolders::Data());
    return savePath;
}

// Leaves a usable current save whether or not a file could be read. The result tells the two cases
// apart: true for a loaded save, false for a new one, and newSaveGame holds the opposite.
bool GameData::Load()
{
    const fs::path base = GetSaveGamePath() / "savegame";
    const fs::path dat = base.string() + ".dat", tmp = base.string() + ".tmp", old = base.string() + ".old";
    // From here until the new instance is installed, Cur() answers from the scratch instance.
    current.reset();

    // Every copy is read into a fresh instance, so a copy refused halfway
    // leaves nothing behind in the one finally accepted.
    std::unique_ptr<GameData> accepted;
    auto reader = [&](std::istream& input) {
        auto candidate = std::make_unique<GameData>();
        if (!candidate->LoadData(input))
            return false;
        // Ownership passes on only after the whole copy has been read, so a refused candidate is
        // destroyed on return.
        accepted = std::move(candidate);
        return true;
    };
    Persist::LoadReport report;
    // Success also requires that the callback really delivered an instance, since accepted is
    // dereferenced below.
    bool loaded = Persist::LoadDataOrBackup(dat, tmp, old, reader, true, &report) && accepted;
    if (loaded && !report.refused.empty()) {
        // A damaged save passed over is said once; the file layer has moved it
        // aside, so the next save keeps the good copy as the backup.
        std::string names;
        for (const fs::path& p : report.refused)
            names += (names.empty() ? "" : ", ") + p.filename().string();
        std::string aside;
        for (const fs::path& p : report.setAside)
            aside += (aside.empty() ? "" : ", ") + p.filename().string();
        engine::Log::Warning("save: " + names + " cannot be read (damaged, or written under another file key); loaded " +
                             report.loadedFrom.filename().string() +
                             (aside.empty() ? std::string() : "; the damaged file is kept as " + aside));
    }
    if (!loaded) {
        // Nothing readable: the unreadable copies are moved aside first, so
        // the new save written next can never push them out of existence.
        std::string names;
        for (const fs::path& copy : {dat, tmp, old}) {
            std::error_code ec;
            if (fs::exists(copy, ec)) {
                const fs::path aside = AsideName(copy);
                // A failed rename does not stop the load: the copy is still named in the warning,
                // only without the "kept as" note.
                fs::rename(copy, aside, ec);
                names += (names.empty() ? "" : ", ") + copy.filename().string() + (ec ? "" : " (kept as " + aside.filename().string() + ")");
            }
        }
        if (!names.empty())
            engine::Log::Warning("save: no copy of the save can be read (damaged, or written under another file key): " +
                                 names + "; starting a new save");
        accepted = std::make_unique<GameData>();
    }
    // The order matters here: indices are clamped before anyone can see the save, and current and
    // newSaveGame are set before the event, so that gameLoaded listeners find both up to date.
    accepted->ClampIndices();
    current = std::move(accepted);
    newSaveGame = !loaded;
    gameLoaded.Invoke();
    return loaded;
}

// Returns false when no save is loaded, so the scratch instance is not written to disk. The bytes
// are produced during this call, which means that later changes to the save need another Save. The
// saved service is called only when Persist accepted the data.
bool GameData::Save()
{
    if (!current)
        return false;
    const fs::path base = GetSaveGamePath() / "savegame";
    const bool queued = Persist::SaveDataWithBackup(base.string() + ".dat", base.string() + ".tmp",
                                                    base.string() + ".old", current->SaveData(), true);
    if (queued && services.saved)
        services.saved();
    return queued;
}

std::string GameData::LastSaveError()
{
    // Must name the same .dat path that Save passes to Persist.
    return Persist::LastWriteError((GetSaveGamePath() / "savegame").string() + ".dat");
}

engine::UtcDateTime GameData::GetCreationDate()
{
    if (current)
        return current->creationDate;
    return engine::UtcDateTime(engine::Clock::LocalNow().time_since_epoch());
}

// ---------------------------------------------------------------- flags

bool GameData::GetFlag(GameFlag flag)
{
    auto bits = static_cast<uint32_t>(flag);
    // A value made of several bits counts as set only when all of them are; a value of zero reads
    // as set.
    return (Cur().flags & bits) == bits;
}

void GameData::SetFlag(GameFlag flag)
{
    Cur().flags |= static_cast<uint32_t>(flag);
}

void GameData::ClearFlag(GameFlag flag)
{
    Cur().flags &= ~static_cast<uint32_t>(flag);
}

void GameData::SetFlag(GameFlag flag, bool state)
{
    state ? SetFlag(flag) : ClearFlag(flag);
}

// ---------------------------------------------------------------- rider and costumes

void GameData::SetCharacter(int32_t index)
{
    // An index outside the riders is ignored and the previous rider stays chosen.
    if (index >= 0 && index < CHARACTER_COUNT)
        Cur().characterIndex = index;
}

int32_t GameData::GetCharacter()
{
    return Cur().characterIndex;
}

bool GameData::SetCostumePartUnlocked(int32_t costumeindex, int32_t locationindex)
{
    return SetBit(Cur().costumePartsUnlocked, CostumeBit(costumeindex, locationindex));
}

bool GameData::SetCostumeUnlocked(int32_t costumeIndex)
{
    bool all = true;
    for (int32_t part = 0; part < PARTS_PER_COSTUME; ++part)
        all = SetCostumePartUnlocked(costumeIndex, part) && all;
    return all;
}

bool GameData::SetCostumeUnlocked(std::string_view costumeID)
{
    // An unknown ID and an absent lookup service both end in false, with nothing unlocked.
    int32_t index = services.costumeIndexOf ? services.costumeIndexOf(costumeID) : -1;
    return index >= 0 && SetCostumeUnlocked(index);
}

bool GameData::GetCostumePartUnlocked(int32_t costumeindex, int32_t locationindex)
{
    return GetBit(Cur().costumePartsUnlocked, CostumeBit(costumeindex, locationindex));
}

bool GameData::GetCostumePartPurchased(int32_t costumeindex, int32_t locationindex)
{
    return GetBit(costumePartsIAP, CostumeBit(costumeindex, locationindex));
}

bool GameData::IsCostumeFree(int32_t)
{
    return false;
}

bool GameData::GetCostumePartAvailable(int32_t costumeIndex, int32_t locationindex)
{
    return GetCostumePartUnlocked(costumeIndex, locationindex) || GetCostumePartPurchased(costumeIndex, locationindex);
}

// Every part must be available, but the sources may be mixed: one part can be unlocked in the save
// and another purchased.
bool GameData::GetCostumeAvailable(int32_t costumeIndex)
{
    for (int32_t part = 0; part < PARTS_PER_COSTUME; ++part)
        if (!GetCostumePartAvailable(costumeIndex, part))
            return false;
    return true;
}

// One purchased part is enough here, unlike in GetCostumeAvailable, which needs all of them.
bool GameData::GetCostumePurchased(int32_t costumeIndex)
{
    for (int32_t part = 0; part < PARTS_PER_COSTUME; ++part)
        if (GetCostumePartPurchased(costumeIndex, part))
            return true;
    return false;
}

bool GameData::GetCostumeAnyPartAvaliable(int32_t costumeIndex)
{
    for (int32_t part = 0; part < PARTS_PER_COSTUME; ++part)
        if (GetCostumePartAvailable(costumeIndex, part))
            return true;
    return false;
}

void GameData::SetCostumeForPart(int32_t costumeIndex, int32_t locationindex)
{
    if (locationindex < 0 || locationindex >= PARTS_PER_COSTUME)
        return;
    // The costume decides whose outfit changes, not the rider being played: a costume of rider 1
    // put on while rider 0 is chosen alters rider 1. The chosen rider is used only when the
    // costumeCharacter service is absent.
    int32_t rider = services.costumeCharacter ? services.costumeCharacter(costumeIndex) : GetCharacter();
    if (rider < 0 || rider >= CHARACTER_COUNT)
        return;
    Cur().costumePartsIndex[static_cast<size_t>(rider)][static_cast<size_t>(locationindex)] = costumeIndex;
}

void GameData::SetCostume(int32_t costumeIndex)
{
    for (int32_t part = 0; part < PARTS_PER_COSTUME; ++part)
        SetCostumeForPart(costumeIndex, part);
}

int32_t GameData::GetCostumeForPart(int32_t character, int32_t locationindex)
{
    // -1 marks a rider or part that does not exist.
    if (character < 0 || character >= CHARACTER_COUNT || locationindex < 0 || locationindex >= PARTS_PER_COSTUME)
        return -1;
    return Cur().costumePartsIndex[static_cast<size_t>(character)][static_cast<size_t>(locationindex)];
}

// ---------------------------------------------------------------- board parts

std::span<uint8_t> GameData::BoardPartUnlockedArray(int32_t locationindex)
{
    switch (locationindex) {
    case Deck: return Cur().decksUnlocked;
    case Trucks: return Cur().trucksUnlocked;
    case Graphic: return Cur().graphicsUnlocked;
    default: return {};
    }
}

// These arrays are static, so purchases stay in place when Load swaps the save.
std::span<uint8_t> GameData::BoardPartIAPArray(int32_t locationindex)
{
    switch (locationindex) {
    case Deck: return decksIAP;
    case Trucks: return trucksIAP;
    case Graphic: return graphicsIAP;
    default: return {};
    }
}

std::span<int32_t> GameData::GetEquipped(int32_t locationindex)
{
    switch (locationindex) {
    case Deck: return Cur().deckIndex;
    case Trucks: return Cur().trucksIndex;
    case Graphic: return Cur().graphicIndex;
    default: return {};
    }
}

bool GameData::SetBoardPartUnlocked(int32_t index, int32_t locationindex)
{
    return SetBit(BoardPartUnlockedArray(locationindex), index);
}

bool GameData::GetBoardPartUnlocked(int32_t index, int32_t locationindex)
{
    return GetBit(BoardPartUnlockedArray(locationindex), index);
}

bool GameData::GetBoardPartPurchased(int32_t index, int32_t locationindex)
{
    return GetBit(BoardPartIAPArray(locationindex), index);
}

bool GameData::GetBoardPartAvailable(int32_t boardIndex, int32_t locationindex)
{
    return GetBoardPartUnlocked(boardIndex, locationindex) || GetBoardPartPurchased(boardIndex, locationindex);
}

void GameData::SetBoardPart(int32_t boardIndex, int32_t locationindex)
{
    // Unknown locations give an empty span and must leave before worn[0] is touched; the special
    // board then stays on too.
    auto worn = GetEquipped(locationindex);
    if (worn.empty())
        return;
    worn[0] = boardIndex;
    // Choosing an ordinary part takes the special board off. The reverse does not hold:
    // SetSpecialBoard leaves the parts alone, so they are back in use once the special board is
    // removed.
    UnsetSpecialBoard();
}

int32_t GameData::GetBoardPart(int32_t locationindex)
{
    auto worn = GetEquipped(locationindex);
    return worn.empty() ? -1 : worn[0];
}

void GameData::SetSpecialBoard(int32_t index)
{
    Cur().specialBoardsIndex[0] = index;
}

void GameData::UnsetSpecialBoard()
{
    SetSpecialBoard(-1);
}

int32_t GameData::GetSpecialBoard()
{
    return Cur().specialBoardsIndex[0];
}

bool GameData::UsingSpecialBoard()
{
    return GetSpecialBoard() != -1;
}

bool GameData::SetSpecialBoardUnlocked(int32_t index)
{
    return SetBit(Cur().specialBoardsUnlocked, index);
}

bool GameData::GetSpecialBoardUnlocked(int32_t index)
{
    return GetBit(Cur().specialBoardsUnlocked, index);
}

bool GameData::GetSpecialBoardPurchased(int32_t index)
{
    return GetBit(specialBoardsIAP, index);
}

bool GameData::GetSpecialBoardAvailable(int32_t index)
{
    return GetSpecialBoardUnlocked(index) || GetSpecialBoardPurchased(index);
}

// ---------------------------------------------------------------- coins and keys

int32_t GameData::GetCoinValue()
{
    return hasCoinDoubler ? 2 : 1;
}

void GameData::AddCollectedCoin(int32_t multi)
{
    // The doubler applies on top of the multiplier: multi 3 adds 3 coins without it and 6 with it.
    AddTo(coinsCollected, Times(multi, GetCoinValue()));
}

void GameData::AddTrickCoins(int32_t count)
{
    // Trick coins are also counted as ordinary coins, so trickCoinsCollected is a share of
    // coinsCollected and must not be added to a balance again. The coin doubler is not applied
    // here.
    AddTo(trickCoinsCollected, count);
    AddTo(coinsCollected, count);
}

// These five go straight into the save, not into the run counters, so ResetSessionStats does not
// take them back.
void GameData::AddCoinsByAd(int32_t count) { AddTo(Cur().coinsByAd, count); }
void GameData::AddPresentCoins(int32_t count) { AddTo(Cur().coinsByPresent, count); }
void GameData::AddMissionCoins(int32_t count) { AddTo(Cur().coinsByMission, count); }
void GameData::SpendCoinsOnPrize(int32_t count) { AddTo(Cur().coinsSpentPrizes, count); }
void GameData::SpendCoinsOnProduct(int32_t count) { AddTo(Cur().coinsSpentProducts, count); }

// The spendable balance, with the coins of the current run already included. With 10 run coins,
// 100 collected earlier and 30 spent it is 80, and it is still 80 after ApplySessionStats has
// moved the 10 into the total.
int32_t GameData::GetTotalCoinCount()
{
    const GameData& s = Cur();
    // Plain 32-bit sums: nothing keeps the balance from going negative.
    uint32_t sum = static_cast<uint32_t>(coinsCollected);
    for (int32_t v : {s.coinsCollectedTotal, s.coinsByAd, s.coinsByPresent, s.coinsByMission, s.coinsPurchased})
        sum += static_cast<uint32_t>(v);
    for (int32_t v : {s.coinsSpentPrizes, s.coinsSpentProducts})
        sum -= static_cast<uint32_t>(v);
    return static_cast<int32_t>(sum);
}

// Lifetime earnings: purchased coins are left out, spending does not lower the figure, and the
// current run counts only after ApplySessionStats.
int32_t GameData::GetCoinEarnTotal()
{
    const GameData& s = Cur();
    return static_cast<int32_t>(static_cast<uint32_t>(s.coinsCollectedTotal) + static_cast<uint32_t>(s.coinsByAd) +
                                static_cast<uint32_t>(s.coinsByPresent) + static_cast<uint32_t>(s.coinsByMission));
}

int32_t GameData::GetKeysValue()
{
    return hasKeyDoubler ? 2 : 1;
}

void GameData::AddCollectedKey(int32_t multiplier)
{
    // As with coins, the key doubler multiplies the given multiplier.
    AddTo(keysCollected, Times(multiplier, GetKeysValue()));
}

void GameData::AddKeysByAd(int32_t count) { AddTo(Cur().keysByAd, count); }
void GameData::AddPresentKeys(int32_t count) { AddTo(Cur().keysByPresent, count); }
void GameData::AddMissionKeys(int32_t count) { AddTo(Cur().keysByMission, count); }
void GameData::SpendKeysOnRevive(int32_t count) { AddTo(Cur().keysSpentRevives, count); }
void GameData::SpendKeysOnPrize(int32_t count) { AddTo(Cur().keysSpentPrizes, count); }
void GameData::SpendKeysOnProduct(int32_t count) { AddTo(Cur().keysSpentProducts, count); }

// Works like GetTotalCoinCount, including the keys of the current run, with revives as a third
// kind of spending.
int32_t GameData::GetTotalKeyCount()
{
    const GameData& s = Cur();
    uint32_t sum = static_cast<uint32_t>(keysCollected);
    for (int32_t v : {s.keysCollectedTotal, s.keysByAd, s.keysByPresent, s.keysByMission, s.keysPurchased})
        sum += static_cast<uint32_t>(v);
    for (int32_t v : {s.keysSpentPrizes, s.keysSpentRevives, s.keysSpentProducts})
        sum -= static_cast<uint32_t>(v);
    return static_cast<int32_t>(sum);
}

// As for coins, purchased keys and those of an unapplied run are left out.
int32_t GameData::GetKeyEarnTotal()
{
    const GameData& s = Cur();
    return static_cast<int32_t>(static_cast<uint32_t>(s.keysCollectedTotal) + static_cast<uint32_t>(s.keysByAd) +
                                static_cast<uint32_t>(s.keysByPresent) + static_cast<uint32_t>(s.keysByMission));
}

// ---------------------------------------------------------------- powerups

void GameData::SetPowerupLevel(int32_t index, int32_t level)
{
    if (index < 0 || index >= POWERUP_COUNT)
        return;
    Cur().powerupLevels[static_cast<size_t>(index)] = static_cast<uint8_t>(level);
}

int32_t GameData::GetPowerupLevel(int32_t index)
{
    // An unknown powerup reads as level 1, the level a new save starts with.
    if (index < 0 || index >= POWERUP_COUNT)
        return 1;
    return Cur().powerupLevels[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------- the run

CrashType GameData::crashType()
{
    // A run can record several crashes; the latest one counts. With none recorded the answer is
    // Landing, so look at crashTypes to tell the two apart.
    return crashTypes.empty() ? CrashType::Landing : crashTypes.back();
}

// Folds the finished run into the lifetime totals. Call it once per run, before ResetSessionStats,
// because each call adds the distance, grinds, tricks and helicopter rides and raises the run
// count.
void GameData::ApplySessionStats()
{
    GameData& s = Cur();
    s.travelledDistanceMax = std::max(travelledDistance, s.travelledDistanceMax);
    s.travelledDistanceTotal += travelledDistance;
    AddTo(s.coinsCollectedTotal, coinsCollected);
    AddTo(s.keysCollectedTotal, keysCollected);
    s.runCount += 1;
    AddTo(s.grindsCompletedTotal, grindsCompleted);
    AddTo(s.tricksCompletedTotal, tricksCompleted);
    AddTo(s.helicopterRidesTotal, helicopterRides);
    // The balances add the run counters to the saved totals, so coins and keys must be zeroed here
    // or they would count twice. Distance and tricks stay, as ApplyAchievements still reads them.
    trickCoinsCollected = 0;
    coinsCollected = 0;
    keysCollected = 0;
}

// Clears the run without saving it: coins and keys not yet applied drop out of the balance.
void GameData::ResetSessionStats()
{
    travelledTime = 0;
    travelledDistance = 0;
    coinsCollected = 0;
    trickCoinsCollected = 0;
    keysCollected = 0;
    grindsCompleted = 0;
    tricksCompleted = 0;
    helicopterRides = 0;
    crashTypes.clear();
}

float GameData::GetTravelledDistanceMax()
{
    return Cur().travelledDistanceMax;
}

float GameData::GetTravelledDistanceTotal()
{
    return Cur().travelledDistanceTotal;
}

// Reads the run's distance and tricks, so it has to come before ResetSessionStats. The run total
// includes the run just finished only if ApplySessionStats came first.
void GameData::ApplyAchievements()
{
    auto complete = [](std::string_view id, bool done) {
        if (services.setAchievementComplete)
            services.setAchievementComplete(id, done);
    };
    auto progress = [](std::string_view id, int32_t value, int32_t target) {
        if (services.setAchievementProgress)
            services.setAchievementProgress(id, value, target);
    };
    const auto runs = static_cast<int32_t>(Cur().runCount);
    // The comparison is strict, so exactly 500 does not complete it. The service is called with
    // false as well, not just on success.
    complete("travel.500.metres", travelledDistance > 500);
    complete("travel.1000.metres", travelledDistance > 1000);
    progress("complete.25.runs", runs, 25);
    progress("complete.50.runs", runs, 50);
    complete("complete.30.tricks", tricksCompleted > 30);
    // Comes last, so that the report covers the values set above.
    if (services.reportAllAchievements)
        services.reportAllAchievements();
}

std::string GameData::SpecialBoardsOwnedPercentage()
{
    int32_t total = services.specialBoardCount ? services.specialBoardCount() : 0;
    int32_t owned = 0;
    // Boards beyond the bit arrays read as not owned but still count towards the total.
    for (int32_t i = 0; i < total; ++i)
        owned += GetSpecialBoardAvailable(i) ? 1 : 0;
    return Percentage(owned, total);
}

std::string GameData::CostumesOwnedPercentage()
{
    int32_t total = services.costumeCount ? services.costumeCount() : 0;
    int32_t owned = 0;
    for (int32_t i = 0; i < total; ++i)
        owned += GetCostumeAvailable(i) ? 1 : 0;
    return Percentage(owned, total);
}

// Appends two strings per statistic, so the list alternates between label and value. Without a
// translate service the lookup key itself becomes the label.
void GameData::AddStatPair(std::string_view descLookup, std::string value, std::vector<std::string>& list)
{
    std::string label = services.translate ? services.translate(descLookup) : std::string(descLookup);
    list.push_back(label + ":");
    list.push_back(std::move(value));
}

// Yields ten pairs, twenty strings, in display order. Distances are grouped to one decimal, so
// 1234.56 reads 1,234.6m, while the counters are plain digits. All figures but the two percentages
// come from the save alone, so a run in progress appears only after ApplySessionStats.
std::vector<std::string> GameData::GetStatsForTicker()
{
    const GameData& s = Cur();
    std::vector<std::string> list;
    AddStatPair("statsticker.travelledDistanceMax", FormatGrouped(s.travelledDistanceMax, 1) + "m", list);
    AddStatPair("statsticker.travelledDistanceTotal", FormatGrouped(s.travelledDistanceTotal, 1) + "m", list);
    AddStatPair("statsticker.specialboards", SpecialBoardsOwnedPercentage(), list);
    AddStatPair("statsticker.costumes", CostumesOwnedPercentage(), list);
    AddStatPair("statsticker.coinsCollected", std::to_string(s.coinsCollectedTotal), list);
    AddStatPair("statsticker.keysCollectedTotal", std::to_string(s.keysCollectedTotal), list);
    AddStatPair("statsticker.grindsCompletedTotal", std::to_string(s.grindsCompletedTotal), list);
    AddStatPair("statsticker.tricksCompletedTotal", std::to_string(s.tricksCompletedTotal), list);
    AddStatPair("statsticker.helicopterRidesTotal", std::to_string(s.helicopterRidesTotal), list);
    AddStatPair("statsticker.runCount", std::to_string(s.runCount), list);
    return list;
}

} // namespace korvan
