/*
 * Checks how the saved game record is written, read, repaired and rotated on disk, and how the
 * counters, flags and unlock bits of GameData behave. The fixture gives each test its own folder,
 * a fixed clock and a clean static state, because GameData keeps its current save, run counters
 * and service callbacks in statics. Old and damaged records are built byte by byte, sent either
 * straight to LoadData or through encrypted files to Load, and then compared field by field. Saves
 * are queued, so a test calls Persist::Flush before it looks at files or at LastSaveError.
 */
#include "core/GameData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "core/Persist.h"
#include "engine/base/Log.h"
#include "engine/base/Clock.h"

namespace fs = std::filesystem;
using korvan::GameData;
using korvan::Persist;
using Flag = GameData::GameFlag;

namespace {

// 2026-01-02 03:04:05 UTC.
constexpr int64_t FIXED_TICKS = 639029198450000000;
// When the fixtures' saves were created: ten days earlier.
constexpr int64_t CREATED_TICKS = FIXED_TICKS - 10LL * 24 * 3600 * 10000000;
// When the fixtures' last timed present was collected: one day earlier.
constexpr int64_t PRESENT_TICKS = FIXED_TICKS - 24LL * 3600 * 10000000;

// Little-endian record builder for hand-made fixtures (independent of the writer).
struct Bytes {
    // Grows in call order with no padding, so the offset of a field is the sum of the widths
    // appended before it.
    std::vector<uint8_t> b;
    Bytes& u8(uint8_t v) { b.push_back(v); return *this; }
    // Appends the low n bytes of v, lowest first: le(0x0201, 2) gives 01 02. The shift is done on
    // 64 bits, so n may go up to 8.
    Bytes& le(uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& u16(uint16_t v) { return le(v, 2); }
    // The cast to unsigned keeps the two's complement pattern, so -1 becomes four FF bytes.
    Bytes& i32(int32_t v) { return le(static_cast<uint32_t>(v), 4); }
    Bytes& u32(uint32_t v) { return le(v, 4); }
    Bytes& i64(int64_t v) { return le(static_cast<uint64_t>(v), 8); }
    Bytes& f32(float v)
    {
        // Copies the bit pattern; a cast would convert the number and lose the fraction.
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return le(u, 4);
    }
    Bytes& raw(std::initializer_list<uint8_t> v) { b.insert(b.end(), v); return *this; }
    Bytes& zeros(size_t n) { b.insert(b.end(), n, 0); return *this; }
};

// An older record, laid out field by field from the version table.
std::vector<uint8_t> OldRecord(uint16_t minor)
{
    // Every block below that depends on minor mirrors a version in which fields were added. The
    // values differ between neighbouring fields, so a reader that skips or swaps one shows up as a
    // wrong number.
    Bytes r;
    // Magic takes bytes 0 to 3, major 4 and 5, minor 6 and 7, flags 8 to 11. From minor 14 the
    // creation date follows at 12 to 19, and the damage test patches these offsets directly.
    r.u32(GameData::MAGIC_NONCE).u16(0).u16(minor).u32(5); // flags
    if (minor >= 14)
        r.i64(CREATED_TICKS);
    r.i32(3).i32(4).i64(PRESENT_TICKS); // prizes, presents, last present
    if (minor >= 12) {
        // Seasonal block: collected count, time of the last award, season identifier, streak.
        r.i32(6).i64(CREATED_TICKS).i64(77).i32(2);
        if (minor >= 13)
            r.i32(11).i32(12).i32(13);
    }
    // Running values tie position to field: the first coin counter is 100 and the seventh 106, the
    // first key counter 200 and the eighth 207.
    for (int i = 0; i < 7; ++i)
        r.i32(100 + i); // coins
    for (int i = 0; i < 8; ++i)
        r.i32(200 + i); // keys
    r.i32(minor >= 9 ? 1 : 0); // character
    // Records before minor 9 hold one rider, so each per-rider array below has one entry instead
    // of two.
    int riders = minor >= 9 ? 2 : 1;
    for (int s = 0; s < riders; ++s)
        r.i32(1).i32(2).i32(3).i32(s == 0 ? 4 : 21);
    // Costume bits: byte 10 is zero in the file; the last byte is marked.
    r.u8(0xFF).zeros(14).u8(0x20);
    // Extends the costume bits from 16 to 24 bytes. The mark sits in byte 23, the very last, to
    // prove that the whole tail is read.
    if (minor >= 11)
        r.zeros(7).u8(0x40);
    // Trucks, decks and graphics follow as pairs: the selected index per rider, then the unlocked
    // bits, in 4, 4 and 8 bytes.
    for (int s = 0; s < riders; ++s)
        r.i32(2);
    r.raw({0x07, 0, 0, 0});
    for (int s = 0; s < riders; ++s)
        r.i32(1);
    r.raw({0x03, 0, 0, 0});
    for (int s = 0; s < riders; ++s)
        r.i32(3);
    r.raw({0x0F, 0, 0, 0, 0, 0, 0, 0});
    for (int s = 0; s < riders; ++s)
        r.i32(s == 0 ? 2 : 5);
    // Special boards have two bytes of unlock bits, and a third from minor 10 on.
    r.raw({0x01, 0x80});
    if (minor >= 10)
        r.u8(0x02);
    r.f32(1234.5f).f32(9999.25f);
    if (minor >= 7) {
        r.raw({2, 3, 4, 5});
        if (minor >= 8)
            r.le(42, 8);
    }
    // The magic is repeated at the end, so a reader that consumed too few or too many bytes does
    // not find it where it expects it.
    r.u32(GameData::MAGIC_NONCE);
    return r.b;
}

class GameDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep tests that run side by side out of each other's folders.
        dir_ = fs::temp_directory_path() /
               ("korvan-gd-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A save left in the folder would turn a test that expects a new game into one that reads
        // an old one.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        GameData::SetSaveGamePath(dir_);
        // Must come before the GameData below is built, because a new save stamps its dates from
        // the clock.
        engine::Clock::SetFixedUtcNow(engine::Clock::FromFileTicks(FIXED_TICKS));
        GameData::current = std::make_unique<GameData>();
        // The run counters and doublers are static and outlive a test, so they are cleared here
        // along with the save.
        GameData::ResetSessionStats();
        GameData::hasCoinDoubler = GameData::hasKeyDoubler = false;
        // Drops callbacks set by an earlier test; some capture that test's locals by reference and
        // must not be called once it has ended.
        GameData::services = {};
    }
    void TearDown() override
    {
        // Queued writes have to finish before the folder is removed, or they would run against a
        // missing or changed path.
        Persist::Flush();
        engine::Clock::SetFixedUtcNow(std::nullopt);
        GameData::current.reset();
        GameData::SetSaveGamePath({});
        fs::remove_all(dir_);
    }
    fs::path File(const char* ext) const { return dir_ / (std::string("savegame") + ext); }
    // A failed ASSERT leaves only this helper: the test is marked as failed but its remaining
    // lines still run.
    void WriteEncrypted(const char* ext, const std::vector<uint8_t>& content)
    {
        ASSERT_TRUE(Persist::WriteAllBytes(File(ext), content, true));
    }
    fs::path dir_;
};

// Writes the high half of each byte first and keeps memory order, so little-endian numbers read
// backwards: minor 14 appears as 0e00.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

} // namespace

// Pins the exact layout of the current version. The three dates in the string are the fixed
// clock's time, which is why the bytes are the same on each run. A change in field order, width or
// default breaks this test.
TEST_F(GameDataTest, FreshSaveGoldenBytes)
{
    const std::string golden =
        "d1fa001600000e00000000008000b796ab49de0800000000000000008000b796ab49de08000000008000b796ab49de08"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000140000001400000014000000140000000f0000000000000000000f00000000000000000000000000"
        "00000000000000000100000000000000000000000100000000000000000000000100000000000000ffffffffffffffff"
        "0000000000000000000000010101010000000000000000d1fa0016";
    auto bytes = GameData().SaveData();
    EXPECT_EQ(bytes.size(), GameData::RECORD_SIZE);
    EXPECT_EQ(Hex(bytes), golden);
}

TEST_F(GameDataTest, NewSaveValues)
{
    EXPECT_EQ(GameData::GetCharacter(), 0);
    EXPECT_EQ(GameData::GetCostumeForPart(0, 2), 0);
    // Each rider has a default costume: 0 for rider 0 and 20 for rider 1, and both are unlocked
    // from the start.
    EXPECT_EQ(GameData::GetCostumeForPart(1, 3), 20);
    EXPECT_TRUE(GameData::GetCostumeAvailable(0));
    EXPECT_TRUE(GameData::GetCostumeAvailable(20));
    EXPECT_FALSE(GameData::GetCostumeAvailable(1));
    for (int part = 0; part < 3; ++part) {
        EXPECT_EQ(GameData::GetBoardPart(part), 0);
        EXPECT_TRUE(GameData::GetBoardPartAvailable(0, part));
        EXPECT_FALSE(GameData::GetBoardPartAvailable(1, part));
    }
    EXPECT_FALSE(GameData::UsingSpecialBoard());
    EXPECT_EQ(GameData::GetPowerupLevel(3), 1);
    EXPECT_EQ(GameData::GetTotalCoinCount(), 0);
    EXPECT_EQ(GameData::GetTotalKeyCount(), 0);
}

TEST_F(GameDataTest, RoundTripKeepsEveryField)
{
    GameData a;
    a.flags = 9;
    // Negative and very large values check sign and width: the run count of 2 to the power 40
    // would not survive a 32-bit field.
    a.coinsByAd = -5;
    a.keysPurchased = 77;
    a.costumePartsIndex[1] = {21, 22, 23, 24};
    a.trucksIndex = {3, 7};
    a.specialBoardsIndex = {2, 5};
    a.specialBoardsUnlocked = {1, 2, 0x80};
    a.graphicsUnlocked[7] = 0xAA;
    a.travelledDistanceMax = 812.25f;
    a.runCount = 1ull << 40;
    a.presentsForSeasonIdentifier = -123456789012345;
    GameData b;
    // Starts b from a differing value, so equality also requires that loading overwrites what was
    // there.
    b.coinsByAd = 1;
    ASSERT_TRUE(b.LoadData(a.SaveData()));
    EXPECT_EQ(a, b);
}

TEST_F(GameDataTest, ReadsOlderMinorVersions)
{
    // Says which groups of fields a minor version holds. Rows 10 and 11 have the same switches as
    // 9 because they only lengthen bitsets, which is checked further down by the minor number
    // itself.
    struct Row {
        uint16_t minor;
        bool seasonal, tricks, secondRider, powerups, runs;
    };
    const Row rows[] = {
        {6, false, false, false, false, false}, {7, false, false, false, true, false},
        {8, false, false, false, true, true},   {9, false, false, true, true, true},
        {10, false, false, true, true, true},   {11, false, false, true, true, true},   {12, true, false, true, true, true},
        {13, true, true, true, true, true},     {14, true, true, true, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.minor);
        GameData g;
        ASSERT_TRUE(g.LoadData(OldRecord(row.minor)));
        EXPECT_EQ(g.flags, 5u);
        EXPECT_EQ(g.prizesCollected, 3);
        EXPECT_EQ(g.presentsCollected, 4);
        EXPECT_EQ(g.presentLastAwardedTime, *engine::Clock::FromFileTicks(PRESENT_TICKS));
        EXPECT_EQ(g.coinsSpentPrizes, 100);
        EXPECT_EQ(g.coinsPurchased, 106);
        EXPECT_EQ(g.keysSpentRevives, 200);
        EXPECT_EQ(g.keysPurchased, 207);
        EXPECT_EQ(g.characterIndex, row.secondRider ? 1 : 0);
        // Stored from 0.14 on; before that the time of the load.
        EXPECT_EQ(g.creationDate, *engine::Clock::FromFileTicks(row.minor >= 14 ? CREATED_TICKS : FIXED_TICKS));
        EXPECT_EQ(g.presentsForSeasonCollected, row.seasonal ? 6 : 0);
        EXPECT_EQ(g.presentsForSeasonIdentifier, row.seasonal ? 77 : 0);
        EXPECT_EQ(g.presentForSeasonLastAwardedTime,
                  *engine::Clock::FromFileTicks(row.seasonal ? CREATED_TICKS : FIXED_TICKS));
        EXPECT_EQ(g.presentsForSeasonCollectedStreak, row.seasonal ? 2 : 0);
        EXPECT_EQ(g.grindsCompletedTotal, row.tricks ? 11 : 0);
        EXPECT_EQ(g.helicopterRidesTotal, row.tricks ? 13 : 0);
        EXPECT_EQ(g.costumePartsIndex[0][3], 4);
        // For a rider the file does not know, the defaults of a new save stay: costume 20, trucks
        // 0, and -1 for no special board.
        EXPECT_EQ(g.costumePartsIndex[1][3], row.secondRider ? 21 : 20);
        EXPECT_EQ(g.trucksIndex[1], row.secondRider ? 2 : 0);
        EXPECT_EQ(g.costumePartsUnlocked[15], 0x20);
        EXPECT_EQ(g.costumePartsUnlocked[23], row.minor >= 11 ? 0x40 : 0);
        EXPECT_EQ(g.trucksUnlocked[0], 0x07);
        EXPECT_EQ(g.deckIndex[0], 1);
        EXPECT_EQ(g.decksUnlocked[0], 0x03);
        EXPECT_EQ(g.graphicIndex[1], row.secondRider ? 3 : 0);
        EXPECT_EQ(g.specialBoardsIndex[0], 2);
        EXPECT_EQ(g.specialBoardsIndex[1], row.secondRider ? 5 : -1);
        EXPECT_EQ(g.specialBoardsUnlocked[0], 0x01);
        EXPECT_EQ(g.specialBoardsUnlocked[1], 0x80);
        EXPECT_EQ(g.specialBoardsUnlocked[2], row.minor >= 10 ? 0x02 : 0);
        EXPECT_EQ(g.graphicsUnlocked[0], 0x0F);
        EXPECT_FLOAT_EQ(g.travelledDistanceMax, 1234.5f);
        EXPECT_FLOAT_EQ(g.travelledDistanceTotal, 9999.25f);
        using Levels = std::array<uint8_t, 4>;
        // Before minor 7 there are no stored levels, and each powerup stays at its starting level
        // 1.
        const Levels levels = row.powerups ? Levels{2, 3, 4, 5} : Levels{1, 1, 1, 1};
        EXPECT_EQ(g.powerupLevels, levels);
        EXPECT_EQ(g.runCount, row.runs ? 42u : 0u);
        // Before the second rider, the file's byte 10 must not take away
        // that rider's default costume.
        bool riderTwoDefault = GameData::GetBit(g.costumePartsUnlocked, 80);
        // Bit 80 is costume 20 times 4 parts plus part 0, which is bit 0 of byte 10. The file has
        // zero there, so the default survives in versions 6 to 8, while from 9 on the file's own
        // bits count.
        EXPECT_EQ(riderTwoDefault, !row.secondRider);
    }
}

TEST_F(GameDataTest, RefusesForeignAndDamagedRecords)
{
    auto good = OldRecord(14);
    // Patches only the low byte of each number, which is enough because the values used are below
    // 256.
    auto withMinor = [&](uint16_t major, uint16_t minor) {
        auto r = good;
        r[4] = static_cast<uint8_t>(major);
        r[6] = static_cast<uint8_t>(minor);
        return r;
    };
    auto badClose = good;
    // Flips one bit of the closing magic and leaves every field before it readable.
    badClose.back() ^= 1;
    auto shortRecord = good;
    // Cuts the four bytes of the closing magic and one byte of the field before it.
    shortRecord.resize(good.size() - 5);
    auto badDate = good;
    for (int i = 12; i < 20; ++i)
        badDate[static_cast<size_t>(i)] = 0xFF; // negative tick count
    // Minor 15 is newer than the current 14 and minor 5 older than the oldest accepted, 6; another
    // major is refused even with a known minor. The empty record must fail without being read past
    // its end.
    const std::vector<std::vector<uint8_t>> refused = {withMinor(0, 15), withMinor(1, 14), withMinor(0, 5), badClose,
                                                       shortRecord, badDate, {}};
    for (const auto& r : refused) {
        GameData g;
        EXPECT_FALSE(g.LoadData(r));
    }
}

TEST_F(GameDataTest, LoadCreatesThenReads)
{
    // Clears the fixture's object, so that IsLoaded can only become true through Load itself.
    GameData::current.reset();
    // False means that no save was read, not that there is none to play: a new one is in place
    // afterwards.
    EXPECT_FALSE(GameData::Load());
    EXPECT_TRUE(GameData::IsNewSaveGame());
    ASSERT_TRUE(GameData::IsLoaded());
    GameData::AddPresentCoins(25);
    ASSERT_TRUE(GameData::Save());
    Persist::Flush();
    EXPECT_TRUE(fs::exists(File(".dat")));
    // A first save has no earlier .dat to rotate, so no backup appears yet.
    EXPECT_FALSE(fs::exists(File(".old")));

    EXPECT_TRUE(GameData::Load());
    EXPECT_FALSE(GameData::IsNewSaveGame());
    // The 25 coins differ from a new save's 0, which proves that the file was read.
    EXPECT_EQ(GameData::current->coinsByPresent, 25);
}

TEST_F(GameDataTest, FallbackChainReadsEachCopyFresh)
{
    // The main file is refused only at its closing magic, after every field
    // was read; the temporary copy is an older version without the seasonal
    // and trick totals, the creation date and the tail of the costume set.
    // None of what the refused copy held may show through those gaps.
    auto damaged = OldRecord(14);
    damaged.back() ^= 1;
    WriteEncrypted(".dat", damaged);
    WriteEncrypted(".tmp", OldRecord(8));
    GameData::current.reset();
    EXPECT_TRUE(GameData::Load());
    const GameData& g = *GameData::current;
    EXPECT_EQ(g.runCount, 42u); // the temporary copy was taken
    // The refused main file held 6 here, 77 as identifier, and 11 and 13 as trick totals. Zeros
    // show that the second attempt started from a new object rather than the half-filled one.
    EXPECT_EQ(g.presentsForSeasonCollected, 0);
    EXPECT_EQ(g.presentsForSeasonIdentifier, 0);
    EXPECT_EQ(g.grindsCompletedTotal, 0);
    EXPECT_EQ(g.helicopterRidesTotal, 0);
    EXPECT_EQ(g.creationDate, *engine::Clock::FromFileTicks(FIXED_TICKS));
    EXPECT_EQ(g.costumePartsIndex[1][3], 20);
    EXPECT_EQ(g.trucksIndex[1], 0);
    EXPECT_EQ(g.specialBoardsIndex[1], -1);
    EXPECT_EQ(g.costumePartsUnlocked[23], 0);
    EXPECT_EQ(g.specialBoardsUnlocked[2], 0);
}

TEST_F(GameDataTest, UnreadableCopiesAreMovedAside)
{
    // Three bytes are shorter than the opening magic, so no version could accept them.
    WriteEncrypted(".dat", {1, 2, 3});
    WriteEncrypted(".old", {4, 5, 6});
    GameData::current.reset();
    EXPECT_FALSE(GameData::Load());
    EXPECT_TRUE(GameData::IsNewSaveGame());
    EXPECT_TRUE(fs::exists(File(".dat.bad")));
    EXPECT_TRUE(fs::exists(File(".old.bad")));
    EXPECT_FALSE(fs::exists(File(".dat")));
    ASSERT_TRUE(GameData::Save());
    Persist::Flush();
    // The second save has a .dat to rotate, so the full rotation runs while the .bad files lie
    // next to it.
    GameData::Save();
    Persist::Flush();
    EXPECT_TRUE(fs::exists(File(".dat.bad"))); // the rotation never reaches them
    EXPECT_TRUE(fs::exists(File(".old.bad")));

    // A later start that again finds nothing readable keeps the earlier
    // copies moved aside and puts its own next to them.
    WriteEncrypted(".dat", {7, 8, 9});
    WriteEncrypted(".tmp", {1});
    fs::remove(File(".old"));
    EXPECT_FALSE(GameData::Load());
    EXPECT_EQ(*Persist::ReadAllBytes(File(".dat.bad"), true), (std::vector<uint8_t>{1, 2, 3}));
    // The name .dat.bad is already taken, so the newer copy gets a number. No .tmp had been set
    // aside before, so that one takes the plain name.
    EXPECT_EQ(*Persist::ReadAllBytes(File(".dat.bad1"), true), (std::vector<uint8_t>{7, 8, 9}));
    EXPECT_TRUE(fs::exists(File(".tmp.bad")));
    EXPECT_FALSE(fs::exists(File(".tmp")));
}

TEST_F(GameDataTest, OutOfRangeIndicesFallBack)
{
    GameData bad;
    bad.characterIndex = 7;
    bad.costumePartsIndex[1][2] = 900;
    bad.deckIndex[0] = -3;
    bad.specialBoardsIndex[0] = 24;
    bad.powerupLevels[1] = 0;
    bad.powerupLevels[2] = 200;
    WriteEncrypted(".dat", bad.SaveData());
    GameData::current.reset();
    // A bad index costs only its own field, not the whole save: Load still succeeds and the field
    // gets its new-save value. For rider 1's costume that is 20, and for a special board -1.
    ASSERT_TRUE(GameData::Load());
    const GameData& g = *GameData::current;
    EXPECT_EQ(g.characterIndex, 0);
    EXPECT_EQ(g.costumePartsIndex[1][2], 20);
    EXPECT_EQ(g.deckIndex[0], 0);
    EXPECT_EQ(g.specialBoardsIndex[0], -1);
    EXPECT_EQ(g.powerupLevels[1], 1);
    EXPECT_EQ(g.powerupLevels[2], 1);
}

TEST_F(GameDataTest, BitsetsRefuseIndicesBeyondCapacity)
{
    EXPECT_TRUE(GameData::SetSpecialBoardUnlocked(23));
    EXPECT_FALSE(GameData::SetSpecialBoardUnlocked(24));
    EXPECT_FALSE(GameData::SetSpecialBoardUnlocked(-1));
    // Decks have 4 bytes of bits, so 31 is the last index; graphics have 8 bytes, so 63 is still
    // accepted.
    EXPECT_FALSE(GameData::SetBoardPartUnlocked(32, GameData::Deck));
    EXPECT_TRUE(GameData::SetBoardPartUnlocked(63, GameData::Graphic));
    EXPECT_FALSE(GameData::SetBoardPartUnlocked(1, 3)); // no such part type
    // 24 bytes hold 192 bits, and at 4 parts per costume that makes 48 costumes, 0 to 47.
    EXPECT_FALSE(GameData::SetCostumePartUnlocked(48, 0));
    EXPECT_FALSE(GameData::SetCostumePartUnlocked(1, 4));
    EXPECT_FALSE(GameData::GetSpecialBoardUnlocked(1000));
    // Board 23 is bit 7 of byte 2, hence 0x80. The exact match also shows that the refused calls
    // left this byte alone.
    EXPECT_EQ(GameData::current->specialBoardsUnlocked[2], 0x80);
    // A costume index so large that its bit number would not fit an int.
    EXPECT_FALSE(GameData::SetCostumePartUnlocked(INT32_MAX, 3));
    EXPECT_FALSE(GameData::GetCostumePartUnlocked(INT32_MAX, 3));
    // Times 4 this is 2 to the power 32, which wraps to 0 in 32 bits and would pass for costume 0.
    // The range check therefore has to come before the multiplication.
    EXPECT_FALSE(GameData::GetCostumePartPurchased(1 << 30, 0));
    EXPECT_FALSE(GameData::GetCostumeAvailable(INT32_MAX));
}

// Signed overflow is undefined in C++, so the sums under test must be formed in a way that wraps
// by definition, such as through unsigned values.
TEST_F(GameDataTest, CountersWrapAsPlain32BitSums)
{
    // A save can hold any totals; adding to them wraps like the balances
    // instead of overflowing.
    GameData::current->coinsByAd = INT32_MAX;
    GameData::AddCoinsByAd(1);
    EXPECT_EQ(GameData::current->coinsByAd, INT32_MIN);
    GameData::current->keysSpentRevives = INT32_MIN;
    GameData::SpendKeysOnRevive(-1);
    EXPECT_EQ(GameData::current->keysSpentRevives, INT32_MAX);
    GameData::hasCoinDoubler = true;
    GameData::coinsCollected = INT32_MAX - 1;
    // The doubler makes this 2 coins: INT32_MAX - 1 + 2 passes the maximum by one and lands on
    // INT32_MIN.
    GameData::AddCollectedCoin(1);
    EXPECT_EQ(GameData::coinsCollected, INT32_MIN);
    GameData::current->coinsCollectedTotal = INT32_MAX;
    GameData::coinsCollected = 1;
    GameData::current->tricksCompletedTotal = INT32_MAX;
    GameData::tricksCompleted = 1;
    GameData::ApplySessionStats();
    EXPECT_EQ(GameData::current->coinsCollectedTotal, INT32_MIN);
    EXPECT_EQ(GameData::current->tricksCompletedTotal, INT32_MIN);
}

TEST_F(GameDataTest, FlagsAndCostumeRules)
{
    // None asks for no bits, so the answer is true whatever is set.
    EXPECT_TRUE(GameData::GetFlag(Flag::None));
    GameData::SetFlag(Flag::WatchedCutscene);
    // A combined mask needs all of its bits; one of the two is not enough.
    EXPECT_FALSE(GameData::GetFlag(Flag::WatchedCutscene | Flag::VisitedHome));
    GameData::SetFlag(Flag::VisitedHome, true);
    EXPECT_TRUE(GameData::GetFlag(Flag::WatchedCutscene | Flag::VisitedHome));
    GameData::SetFlag(Flag::VisitedHome, false);
    EXPECT_FALSE(GameData::GetFlag(Flag::VisitedHome));

    for (int part = 0; part < 3; ++part)
        GameData::SetCostumePartUnlocked(5, part);
    // Parts 0 to 2 are unlocked but part 3 is missing: a costume counts as available only when
    // complete.
    EXPECT_FALSE(GameData::GetCostumeAvailable(5));
    EXPECT_TRUE(GameData::GetCostumeAnyPartAvaliable(5));

    GameData::services.costumeCharacter = [](int32_t costume) { return costume >= 20 ? 1 : 0; };
    // The callback decides whose costume this is, not the selected rider: 25 is at least 20, so it
    // goes to rider 1.
    GameData::SetCostume(25); // rider 1's costume while rider 0 is selected
    EXPECT_EQ(GameData::GetCostumeForPart(1, 0), 25);
    EXPECT_EQ(GameData::GetCostumeForPart(0, 0), 0);

    GameData::SetSpecialBoard(4);
    GameData::SetBoardPart(2, GameData::Trucks);
    // Choosing a single board part gives up the special board, so the new trucks are the ones in
    // use.
    EXPECT_EQ(GameData::GetSpecialBoard(), -1);
    EXPECT_EQ(GameData::GetBoardPart(GameData::Trucks), 2);
}

TEST_F(GameDataTest, RunCountersFoldIntoTheSave)
{
    GameData::hasCoinDoubler = true;
    for (int i = 0; i < 5; ++i)
        GameData::AddCollectedCoin(1);
    GameData::AddTrickCoins(3); // never doubled
    // Five coins doubled are 10, plus 3 undoubled trick coins.
    EXPECT_EQ(GameData::coinsCollected, 13);
    EXPECT_EQ(GameData::GetTotalCoinCount(), 13);
    GameData::travelledDistance = 600;
    GameData::tricksCompleted = 2;
    GameData::ApplySessionStats();
    // The balance counts the save and the current run together. Folding moves the coins from one
    // to the other, so the sum stays 13.
    EXPECT_EQ(GameData::GetTotalCoinCount(), 13);
    EXPECT_EQ(GameData::current->coinsCollectedTotal, 13);
    GameData::ApplySessionStats(); // twice: distance and tricks again, coins once
    EXPECT_EQ(GameData::current->coinsCollectedTotal, 13);
    EXPECT_EQ(GameData::current->runCount, 2u);
    EXPECT_EQ(GameData::current->tricksCompletedTotal, 4);
    // The two folds add 600 each to the total, while the maximum compares and stays at 600.
    EXPECT_FLOAT_EQ(GameData::GetTravelledDistanceTotal(), 1200);
    EXPECT_FLOAT_EQ(GameData::GetTravelledDistanceMax(), 600);
    GameData::ResetSessionStats();
    EXPECT_EQ(GameData::travelledDistance, 0);
}

TEST_F(GameDataTest, AchievementsAndTicker)
{
    std::vector<std::string> calls;
    GameData::services.setAchievementComplete = [&](std::string_view id, bool done) {
        calls.push_back(std::string(id) + (done ? "=done" : "=open"));
    };
    GameData::services.setAchievementProgress = [&](std::string_view id, int32_t p, int32_t t) {
        calls.push_back(std::string(id) + "=" + std::to_string(p) + "/" + std::to_string(t));
    };
    GameData::services.reportAllAchievements = [&] { calls.push_back("report"); };
    GameData::current->runCount = 10;
    GameData::travelledDistance = 700;
    GameData::ApplyAchievements();
    // The order of calls is checked too, with the report last. 700 metres lies between the two
    // distance goals, and the run goals report progress towards their target instead of a done
    // state.
    const std::vector<std::string> expected = {"travel.500.metres=done", "travel.1000.metres=open",
                                               "complete.25.runs=10/25", "complete.50.runs=10/50",
                                               "complete.30.tricks=open", "report"};
    EXPECT_EQ(calls, expected);

    GameData::current->travelledDistanceTotal = 1234567.25f;
    GameData::services.specialBoardCount = [] { return 3; };
    GameData::SetSpecialBoardUnlocked(1);
    auto ticker = GameData::GetStatsForTicker();
    // Labels and values alternate, with labels at even and values at odd positions, so 20 entries
    // are 10 statistics.
    ASSERT_EQ(ticker.size(), 20u);
    EXPECT_EQ(ticker[0], "statsticker.travelledDistanceMax:");
    // The float holds .25 exactly, a tie at one decimal, which goes to the even digit 2.
    EXPECT_EQ(ticker[3], "1,234,567.2m");
    // One of the 3 boards that the service reports is unlocked, and the percentage drops its
    // fraction.
    EXPECT_EQ(ticker[5], "33%");
    EXPECT_EQ(ticker[7], "0%");
    EXPECT_EQ(ticker[19], "10");
}

namespace {

struct LoggedWarnings {
    std::vector<std::string> lines;
    LoggedWarnings()
    {
        // The sink keeps a pointer to this object, so the object must stay where it was built and
        // outlive each log call. The destructor removes the sink for that reason.
        engine::Log::SetSink([this](engine::Log::Level level, std::string_view m) {
            if (level == engine::Log::Level::Warning)
                lines.emplace_back(m);
        });
    }
    ~LoggedWarnings() { engine::Log::SetSink(nullptr); }
};

// A damaged save passed over for the backup was once silent, and the next
// save then rotated the damaged file over the good backup, leaving one good
// copy. It is named in one warning and set aside; the backup stays.
TEST_F(GameDataTest, ADamagedSavePassedOverIsNamedAndNeverReplacesTheBackup)
{
    GameData::current->runCount = 1;
    ASSERT_TRUE(GameData::Save());
    Persist::Flush();
    GameData::current->runCount = 2;
    ASSERT_TRUE(GameData::Save());
    Persist::Flush();
    // After two saves .dat holds run count 2 and .old holds 1, so the count read later tells which
    // copy was used.
    const auto goodBackup = *Persist::ReadAllBytes(File(".old"), true);
    WriteEncrypted(".dat", {1, 2, 3});

    // Created after the saves above, so that only warnings from the load are counted.
    LoggedWarnings log;
    GameData::current.reset();
    ASSERT_TRUE(GameData::Load());
    EXPECT_EQ(GameData::current->runCount, 1u);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("savegame.dat"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("savegame.dat.bad"), std::string::npos) << log.lines[0];
    EXPECT_EQ(*Persist::ReadAllBytes(File(".dat.bad"), true), (std::vector<uint8_t>{1, 2, 3}));

    GameData::current->runCount = 3;
    ASSERT_TRUE(GameData::Save());
    Persist::Flush();
    EXPECT_EQ(GameData::LastSaveError(), "");
    // Setting the damaged file aside leaves no .dat to rotate, so this save cannot push anything
    // over .old.
    EXPECT_EQ(*Persist::ReadAllBytes(File(".old"), true), goodBackup) << "the good backup survives";

    // Nothing readable (or another file key): said, not only "save created".
    log.lines.clear();
    WriteEncrypted(".dat", {4});
    WriteEncrypted(".old", {5});
    EXPECT_FALSE(GameData::Load());
    // Two unreadable copies still give a single warning.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("no copy of the save can be read"), std::string::npos) << log.lines[0];
}

// A save that cannot reach the disk is known after it ran.
TEST_F(GameDataTest, AFailedSaveIsReported)
{
    GameData::SetSaveGamePath(dir_ / "not-a-folder");
    std::ofstream(dir_ / "not-a-folder") << "a file where the folder should be";
    // True only means that the write was queued. Its failure is known once Flush has let it run.
    ASSERT_TRUE(GameData::Save()); // queued
    Persist::Flush();
    EXPECT_FALSE(GameData::LastSaveError().empty());
    GameData::SetSaveGamePath(dir_);
    ASSERT_TRUE(GameData::Save());
    Persist::Flush();
    // A later save that succeeds clears the stored error.
    EXPECT_EQ(GameData::LastSaveError(), "");
}

} // namespace
