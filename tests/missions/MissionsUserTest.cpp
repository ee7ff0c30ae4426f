/*
 * Checks the byte format of a player's mission record and what becomes of its files on disk.
 * SampleUserBytes spells out by hand the bytes that Save must write for SampleUser, so a mistake
 * made alike in writing and reading still shows. The first tests work on byte vectors alone,
 * through Read. The later ones place .dat, .tmp and .old copies in the data folder and then call
 * Start, which loads them, so the copies must exist before it. A change of format touches
 * SampleUser, SampleUserBytes, the offsets in DamagedRecordsThrow and possibly the golden strings
 * together.
 */
#include "missions/MissionsUser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/Persist.h"
#include "missions/MissionsTestFixture.h"

using korvan::BinaryReader;
using korvan::BinaryWriter;
using korvan::MissionsSystem;
using korvan::MissionsUser;
using korvan::MissionsUserAch;
using korvan::MissionsUserAchSet;
using korvan::MissionsUserStat;
using korvan::Persist;
using missions_test::Utc;
namespace fs = std::filesystem;

namespace {

// Little-endian record builder, laid out field by field from the format
// tables (independent of the writer).
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    // Appends the lowest n bytes of v, lowest first: le(0x3C6D9A51, 4) gives 51 9a 6d 3c. Shifting
    // the value keeps the result independent of the machine's own byte order.
    Bytes& le(uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    // The cast to uint32_t keeps a negative number in its 32-bit form, so -5 is written as fb ff
    // ff ff.
    Bytes& i32(int32_t v) { return le(static_cast<uint32_t>(v), 4); }
    Bytes& u32(uint32_t v) { return le(v, 4); }
    Bytes& i64(int64_t v) { return le(static_cast<uint64_t>(v), 8); }
    Bytes& str(const std::string& s)
    {
        b.push_back(static_cast<uint8_t>(s.size())); // all strings here are shorter than 128 bytes
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& v)
    {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
};

// Two digits a byte, high half first, so that a failed comparison prints the bytes in a form that
// can be read and searched.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t v : bytes) {
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}

// The bound i + 1 < size drops an odd last digit, and std::stoi throws on a pair that starts with
// no hex digit.
std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Both instants end in 7 ticks, so a date kept only to the microsecond (10 ticks) would not come
// back equal.
constexpr int64_t T1 = 638506368001234567; // an instant with a 100-ns remainder
constexpr int64_t T2 = 638500000000000007;
// Subtracted from a tick value, this gives the file time in which a set record stores its window
// start.
constexpr int64_t FILE_TIME_OFFSET = 504911232000000000;

// The optional is dereferenced without a check, so pass only ticks that FromFileTicks accepts.
engine::UtcDateTime At(int64_t ticks)
{
    return *engine::Clock::FromFileTicks(ticks);
}

// Mission m1 is both completed and in progress, so a reader that mixes up the two maps is caught.
// The uuid, the assignment date and the owed reward keep their defaults, which SampleUserBytes
// expects as 32 '0' characters, 0 and an empty string.
MissionsUser SampleUser()
{
    MissionsUser u;
    u.rankId_ = "skater";
    u.round_ = 7;
    u.roundActive_ = true;
    u.stats_["tricks"] = MissionsUserStat{5, 738917};
    u.stats_["tricks_per_round"] = MissionsUserStat{2, 7};
    MissionsUserAchSet set(At(T2));
    MissionsUserAch done;
    done.date_ = At(T1);
    set.completedAchs_["m1"] = done;
    MissionsUserAch progress;
    progress.statBases_["tricks"] = 3;
    set.inProgressAchs_["m1"] = progress;
    set.missions_ = {"m1", "m2"};
    set.missionsCompletedToday = 1;
    set.dayWeekMonth_ = 738917;
    u.achs_.insert_or_assign("daily", set);
    u.lastProcessed_ = At(T1);
    u.rewardOfferedStr = "bonus";
    return u;
}

// The set is built apart and joined with raw because it follows its key "daily" directly, with no
// length in front. The order of the calls is the order of the fields in the format.
std::vector<uint8_t> SampleUserBytes()
{
    Bytes set;
    set.u8(5)
        .i32(1).str("m1").u8(2).i64(T1).i32(0)                    // completed
        .i32(1).str("m1").u8(2).i64(0).i32(1).str("tricks").i64(3) // in progress
        .i32(2).str("m1").str("m2")                               // assigned
        .i64(T2 - FILE_TIME_OFFSET)                               // window start as a file time
        .i32(1)
        .i64(738917);
    Bytes u;
    u.u32(0x3C6D9A51).u8(2).str(std::string(32, '0')).str("skater").i64(7).u8(1)
        .i32(2).str("tricks").u8(1).i64(5).i64(738917).str("tricks_per_round").u8(1).i64(2).i64(7)
        .i32(1).str("daily").raw(set.b)
        .i64(T1).i64(0).str("").str("bonus");
    return u.b;
}

// The reading time matters only to sets of versions 1 to 4, which store no window start. The
// sample's set is version 5, so the default does for it.
MissionsUser Read(const std::vector<uint8_t>& bytes, engine::UtcDateTime now = Utc(2024, 1, 1))
{
    BinaryReader reader(bytes);
    return MissionsUser::Load(reader, now);
}

TEST(MissionsUserTest, RecordBytesAreExact)
{
    BinaryWriter w;
    SampleUser().Save(w);
    EXPECT_EQ(Hex(w.Bytes()), Hex(SampleUserBytes()));
    // Read back to the tick, the window start through its file time.
    const MissionsUser back = Read(w.Bytes());
    EXPECT_EQ(back, SampleUser());
    EXPECT_EQ(engine::Clock::ToFileTicks(back.achs_.at("daily").completedAchs_.at("m1").date_), T1);
    EXPECT_EQ(engine::Clock::ToFileTicks(back.achs_.at("daily").missionsCompletedDate), T2);
}

TEST(MissionsUserTest, OlderVersionsRead)
{
    // A version 1 record: no assignment date and no reward ids.
    std::vector<uint8_t> v2 = SampleUserBytes();
    // The tail cut off is the 8-byte assignment date, 1 byte for the empty string and 6 for
    // "bonus" with its length. Byte 4, right after the magic number, is the record version.
    std::vector<uint8_t> v1(v2.begin(), v2.end() - (8 + 1 + 6));
    v1[4] = 1;
    const MissionsUser old = Read(v1);
    EXPECT_FALSE(old.hasHadMissionsAssignedBefore());
    EXPECT_EQ(old.rewardOfferedStr, "");
    EXPECT_EQ(old.rewardOwedStr, "");
    EXPECT_EQ(old.stats_, SampleUser().stats_);
    BinaryWriter w;
    old.Save(w);
    EXPECT_EQ(w.Bytes()[4], 2); // written back as version 2

    // Set records of every version; versions 1 to 4 take the reading time as their window.
    const engine::UtcDateTime now = Utc(2024, 2, 3, 4, 5, 6);
    Bytes completed;
    completed.i32(1).str("m1").u8(1).i64(T1); // a version 1 mission record: no bases
    Bytes inProgress;
    inProgress.i32(1).str("m2").u8(2).i64(0).i32(1).str("grinds").i64(4);
    struct Case {
        uint8_t version;
        std::vector<uint8_t> body;
        bool hasInProgress, hasAssigned;
    };
    // Version 2 widens dayWeekMonth_ from 32 to 64 bits, 3 adds the missions in progress, 4 the
    // assigned list, and 5 the window start and the count completed today. The value -5 shows that
    // the narrow field of version 1 is read with its sign.
    const Case cases[] = {
        {1, Bytes().raw(completed.b).i32(-5).b, false, false},
        {2, Bytes().raw(completed.b).i64(-5).b, false, false},
        {3, Bytes().raw(completed.b).raw(inProgress.b).i64(-5).b, true, false},
        {4, Bytes().raw(completed.b).raw(inProgress.b).i32(1).str("m2").i64(-5).b, true, true},
        {5, Bytes().raw(completed.b).raw(inProgress.b).i32(1).str("m2").i64(T2 - FILE_TIME_OFFSET).i32(3).i64(-5).b,
         true, true},
    };
    for (const Case& c : cases) {
        Bytes record;
        record.u8(c.version).raw(c.body);
        BinaryReader reader(record.b);
        const MissionsUserAchSet set = MissionsUserAchSet::Load(reader, now);
        // Sets lie end to end inside a user record, so one that left bytes unread would shift
        // everything after it.
        EXPECT_EQ(reader.Remaining(), 0u) << int(c.version);
        EXPECT_EQ(set.dayWeekMonth_, -5) << int(c.version);
        EXPECT_EQ(set.completedAchs_.at("m1").date_, At(T1)) << int(c.version);
        EXPECT_TRUE(set.completedAchs_.at("m1").statBases_.empty());
        EXPECT_EQ(set.inProgressAchs_.contains("m2"), c.hasInProgress) << int(c.version);
        if (c.hasInProgress) {
            EXPECT_EQ(set.inProgressAchs_.at("m2").statBases_.at("grinds"), 4);
        }
        EXPECT_EQ(set.missions_.size(), c.hasAssigned ? 1u : 0u) << int(c.version);
        EXPECT_EQ(set.missionsCompletedDate, c.version == 5 ? At(T2) : now) << int(c.version);
        EXPECT_EQ(set.missionsCompletedToday, c.version == 5 ? 3 : 0) << int(c.version);
    }
}

TEST(MissionsUserTest, DamagedRecordsThrow)
{
    const std::vector<uint8_t> good = SampleUserBytes();
    auto patched = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return b;
    };
    // Summed from SampleUserBytes: magic 4, version 1, uuid 33, rank 7, round 8, flag 1, count 4
    // and the key "tricks" 7 make 65. Two statistics of 17 bytes, the 17-byte key between them, a
    // count of 4 and "daily" at 6 then lead to 126.
    const size_t statVersionAt = 4 + 1 + 33 + 7 + 8 + 1 + 4 + 7;
    const size_t setVersionAt = statVersionAt + 17 + 17 + 17 + 4 + 6;
    // The statistics count is 2, stored as 02 00 00 00 from offset 54. A top byte of 7f turns it
    // into 2130706434 and 80 makes it negative; both must end in the reader's own error, not in a
    // huge allocation.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"wrong magic", patched(0, 0x52)},
        {"unknown record version", patched(4, 3)},
        {"version 0", patched(4, 0)},
        {"unknown statistic version", patched(statVersionAt, 2)},
        {"unknown set version", patched(setVersionAt, 6)},
        {"unknown mission version", patched(setVersionAt + 5 + 3, 9)},
        {"short stream", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"empty", {}},
        {"huge count", patched(statVersionAt - 7 - 4 + 3, 0x7F)},
        {"negative count", patched(statVersionAt - 7 - 4 + 3, 0x80)},
    };
    // If a field moves, these stop the test before a patch lands in some other byte and throws for
    // the wrong reason.
    ASSERT_EQ(good[statVersionAt], 1);
    ASSERT_EQ(good[setVersionAt], 5);
    ASSERT_EQ(good[setVersionAt + 5 + 3], 2);
    for (const auto& [name, bytes] : cases)
        EXPECT_THROW(Read(bytes), BinaryReader::Error) << name;
}

class MissionsFileTest : public missions_test::MissionsFixture {
protected:
    void SetUp() override
    {
        // The base runs first because it chooses dir_, where WriteConfig writes. The key must be
        // in place before a test writes a copy or calls Start.
        MissionsFixture::SetUp();
        Persist::SetCryptoKey(Key());
        WriteConfig(R"({"ranks": [{"id": "rookie"}, {"id": "skater", "stat": "distance_travelled", "value": 1000}]})");
    }
    void TearDown() override
    {
        // The base flushes pending saves, which still need the test key, so the key is reset only
        // afterwards.
        MissionsFixture::TearDown();
        Persist::ResetCryptoKey();
    }
    static Persist::Key Key()
    {
        Persist::Key k;
        for (size_t i = 0; i < k.size(); ++i)
            k[i] = static_cast<uint8_t>(i);
        return k;
    }
    fs::path File(const char* ext) const { return dir_ / "app" / "data" / (std::string("user-missions") + ext); }
    void WriteCopy(const char* ext, const std::vector<uint8_t>& payload)
    {
        fs::create_directories(File(ext).parent_path());
        // A failed ASSERT returns from this helper only; the calling test goes on and is marked as
        // failed.
        ASSERT_TRUE(Persist::WriteAllBytes(File(ext), payload, true));
    }
    // A copy that can't be read comes back empty, so a comparison with a real record fails instead
    // of throwing.
    std::vector<uint8_t> ReadCopy(const char* ext) const { return Persist::ReadAllBytes(File(ext), true).value_or(std::vector<uint8_t>{}); }
};

// A record encrypted under the test key with the IV f0..ff, as the file layer writes it.
const char* GOLDEN_CONTAINER =
    "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeffbeafbff037159fe15670ed64ec053eb5a06b983bed9abd8ce82e7b2bc4cd6edfb88816137fd7"
    "de746ba97c2b88194502e85295210130e04496a5e9674c111c8b71d9d19f31f213144b820c6de31a2df37dc945ec2ce1d560b5c837ff"
    "6078095c";
const char* GOLDEN_PAYLOAD =
    "519a6d3c022030303030303030303030303030303030303030303030303030303030303030300672"
    "6f6f6b69650300000000000000010000000000000000000077a3286edc0800000000000000000000";

TEST_F(MissionsFileTest, GoldenContainerWithAFixedIv)
{
    MissionsUser expected;
    expected.rankId_ = "rookie";
    expected.round_ = 3;
    expected.roundActive_ = true;
    expected.lastProcessed_ = At(638506368000000000);
    BinaryWriter w;
    expected.Save(w);
    // Checks the constant against the current writer first, so a changed format fails here and not
    // as a puzzling mismatch after decryption.
    ASSERT_EQ(Hex(w.Bytes()), GOLDEN_PAYLOAD);

    const std::vector<uint8_t> container = FromHex(GOLDEN_CONTAINER);
    EXPECT_EQ(Hex(Persist::DecryptBytes(container).value()), GOLDEN_PAYLOAD);
    fs::create_directories(File(".dat").parent_path());
    // Written directly, since the container is already encrypted and WriteCopy would encrypt it a
    // second time.
    std::ofstream(File(".dat"), std::ios::binary).write(reinterpret_cast<const char*>(container.data()),
                                                       static_cast<std::streamsize>(container.size()));
    Start();
    EXPECT_EQ(User().rankId_, "rookie");
    EXPECT_EQ(User().round_, 3);
    EXPECT_TRUE(User().roundActive_);

    // What the engine writes decrypts to the record it holds.
    MissionsSystem::Save_();
    Persist::Flush();
    BinaryWriter now;
    User().Save(now);
    EXPECT_EQ(Hex(ReadCopy(".dat")), Hex(now.Bytes()));
}

TEST_F(MissionsFileTest, UnreadableCopiesFallBackAndTheGoodRecordSurvives)
{
    BinaryWriter good;
    SampleUser().Save(good);
    // All three are encrypted properly by WriteCopy, so it is the record inside that fails to
    // load. The 20 bytes kept end within the uuid, after 14 of its 32 characters.
    std::vector<uint8_t> wrongMagic = good.Bytes();
    wrongMagic[0] ^= 0xFF;
    std::vector<uint8_t> wrongVersion = good.Bytes();
    wrongVersion[4] = 9;
    std::vector<uint8_t> truncated(good.Bytes().begin(), good.Bytes().begin() + 20);

    for (const auto& damaged : {wrongMagic, wrongVersion, truncated}) {
        // The steps of Restart are repeated here because Restart ends with Start, and the two
        // copies have to be written between the wiped folder and the load.
        Persist::Flush();
        engine::Engine::Shutdown();
        MissionsSystem::ResetForTesting();
        fs::remove_all(dir_ / "app");
        engine::Engine::Init();
        engine::GameObject::Create("Global")->AddComponent<korvan::Global>();
        WriteCopy(".dat", damaged);
        WriteCopy(".old", good.Bytes());
        Start();
        EXPECT_EQ(User().rankId_, "skater");
        EXPECT_EQ(User().stats_.at("tricks").value_, 5);
        // The next save writes the good record as the file; it is never
        // replaced by an empty one.
        MissionsSystem::Save_();
        Persist::Flush();
        EXPECT_EQ(Read(ReadCopy(".dat")).stats_.at("tricks").value_, 5);
    }
}

TEST_F(MissionsFileTest, NoReadableCopyGivesANewRecordAtTheFirstRank)
{
    // Each copy fails in its own way: a record of three bytes, an empty one, and a file that was
    // never encrypted.
    WriteCopy(".dat", {1, 2, 3});
    WriteCopy(".tmp", {});
    std::ofstream(File(".old"), std::ios::binary) << "not encrypted";
    Start();
    EXPECT_EQ(User().uuid_, std::string(32, '0'));
    EXPECT_EQ(User().rankId_, "rookie");
    EXPECT_EQ(User().round_, 0);
    EXPECT_FALSE(User().hasHadMissionsAssignedBefore());
}

TEST_F(MissionsFileTest, SaveRequestsInOneFrameGiveOneWrite)
{
    Start();
    MissionsSystem::Save();
    MissionsSystem::Save();
    Frame();
    // The flag is cleared by the frame that handles the request, so the second Frame below finds
    // nothing to save.
    EXPECT_FALSE(MissionsSystem::bSavingRequired);
    Persist::Flush();
    EXPECT_TRUE(fs::exists(File(".dat")));
    EXPECT_FALSE(fs::exists(File(".old"))); // a second write would have rotated the first
    Frame();
    Persist::Flush();
    EXPECT_FALSE(fs::exists(File(".old")));
    // A real second save does leave an .old file, which proves that its absence above was a sign
    // of a single write.
    MissionsSystem::Save();
    Frame();
    Persist::Flush();
    EXPECT_TRUE(fs::exists(File(".old")));
}

} // namespace
