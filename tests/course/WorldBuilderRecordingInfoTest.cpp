/*
 * Checks the byte form of a recording's course data: a two-byte version, a little-endian seed and
 * two length-prefixed hash strings. MakeInfo fills a record, Bytes spells out the expected bytes,
 * and records are read back through both a plain byte vector and the BinaryWriter and BinaryReader
 * pair. The vector route reports a damaged record by returning false and the reader route by
 * throwing; either way the object and the read position must stay as they were. The last tests ask
 * whether a record's hashes still lead to grammars that can be loaded.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "course/CourseTestSupport.h"
#include "course/GenerationRules.h"
#include "course/WorldBuilderRecordingInfo.h"

namespace korvan {
namespace {

constexpr const char* RULES_HASH = "0123456789abcdef0123456789abcdef";
constexpr const char* PROP_HASH = "fedcba9876543210fedcba9876543210";

// Gives each string a single length byte, which matches the record's format only up to 127
// characters; a 32-character hash becomes 0x20 and its text.
std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> head, std::initializer_list<std::string> strings = {})
{
    std::vector<uint8_t> out(head);
    for (const auto& s : strings) {
        out.push_back(static_cast<uint8_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

WorldBuilderRecordingInfo MakeInfo(int32_t seed, std::string rules, std::string props)
{
    WorldBuilderRecordingInfo info;
    info.seed = seed;
    info.SetInfo(std::move(rules), std::move(props));
    return info;
}

TEST(WorldBuilderRecordingInfo, WritesVersionOneByteExact)
{
    std::vector<uint8_t> out;
    MakeInfo(-2, RULES_HASH, PROP_HASH).Write(out);
    // -2 in two's complement is 0xFFFFFFFE, so its lowest byte, 0xFE, comes first. The size is 2
    // for the version, 4 for the seed and 1 + 32 for each hash.
    EXPECT_EQ(out, Bytes({0x01, 0x00, 0xFE, 0xFF, 0xFF, 0xFF}, {RULES_HASH, PROP_HASH}));
    EXPECT_EQ(out.size(), 72u);

    out.clear();
    WorldBuilderRecordingInfo{}.Write(out);
    EXPECT_EQ(out, Bytes({0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));

    // Lengths above 127 take a second 7-bit group.
    out.clear();
    MakeInfo(0x12345678, std::string(200, 'a'), "").Write(out);
    ASSERT_EQ(out.size(), 2u + 4u + 2u + 200u + 1u);
    // 200 >> 7 leaves 1, so the length needs two bytes: the low seven bits, 0x48, with the
    // continue bit added make 0xC8, and 0x01 follows.
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 8),
              Bytes({0x01, 0x00, 0x78, 0x56, 0x34, 0x12, 0xC8, 0x01}));
}

TEST(WorldBuilderRecordingInfo, RoundTripsInsideOtherData)
{
    const auto info = MakeInfo(123456789, RULES_HASH, "");
    std::vector<uint8_t> data{0xAA, 0xBB};
    info.Write(data);
    data.push_back(0xCC);

    WorldBuilderRecordingInfo read;
    size_t offset = 2;
    ASSERT_TRUE(read.Read(data, offset));
    // The offset must stop on the trailing 0xCC, so that a caller can go on reading what follows
    // the record.
    EXPECT_EQ(offset, data.size() - 1);
    EXPECT_EQ(read.seed, info.seed);
    EXPECT_EQ(read.rulesHash, info.rulesHash);
    EXPECT_EQ(read.propRulesHash, "");
}

TEST(WorldBuilderRecordingInfo, RoundTripsThroughTheBinaryWriterAndReader)
{
    BinaryWriter writer;
    writer.WriteUInt32(0xDEADBEEF);
    MakeInfo(-7, RULES_HASH, PROP_HASH).Write(writer);
    writer.WriteByte(0xCC);
    const std::vector<uint8_t> bytes = writer.TakeBytes();
    ASSERT_EQ(bytes.size(), 4u + 72u + 1u);

    BinaryReader reader(bytes);
    EXPECT_EQ(reader.ReadUInt32(), 0xDEADBEEFu);
    WorldBuilderRecordingInfo read;
    read.Read(reader);
    EXPECT_EQ(read.seed, -7);
    EXPECT_EQ(read.rulesHash, RULES_HASH);
    EXPECT_EQ(read.propRulesHash, PROP_HASH);
    EXPECT_EQ(reader.ReadByte(), 0xCC);

    // Cut inside the prop rules hash: refused, nothing read or moved.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 4 + 60);
    // The prop hash text starts 40 bytes into the record, so 20 of its 32 characters are left
    // here. Version, seed and rules hash are whole, which would show up a Read that stored fields
    // as it went.
    BinaryReader truncated(cut);
    truncated.ReadUInt32();
    auto kept = MakeInfo(1, "before", "");
    EXPECT_THROW(kept.Read(truncated), BinaryReader::Error);
    EXPECT_EQ(truncated.Position(), 4u);
    EXPECT_EQ(kept.seed, 1);
    EXPECT_EQ(kept.rulesHash, "before");
}

TEST(WorldBuilderRecordingInfo, DamagedRecordsAreRefusedAndChangeNothing)
{
    std::vector<uint8_t> full;
    MakeInfo(7, RULES_HASH, PROP_HASH).Write(full);
    const auto before = MakeInfo(1, "before", "before props");

    for (size_t length = 0; length < full.size(); ++length) {
        const std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        auto info = before;
        size_t offset = 0;
        EXPECT_FALSE(info.Read(cut, offset)) << "length " << length;
        EXPECT_EQ(offset, 0u);
        EXPECT_EQ(info.seed, 1);
        EXPECT_EQ(info.rulesHash, "before");
    }

    // A length of more than five 7-bit groups, or beyond 31 bits.
    for (const auto& bad : {Bytes({0x01, 0x00, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}),
                            Bytes({0x01, 0x00, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F})}) {
        // The first length still has its continue bit set on the fifth byte. The second fills 4 *
        // 7 + 4 = 32 bits, giving 0xFFFFFFFF, which doesn't fit a signed 32-bit length.
        auto info = before;
        size_t offset = 0;
        EXPECT_FALSE(info.Read(bad, offset));
        EXPECT_EQ(info.rulesHash, "before");
    }
}

TEST(WorldBuilderRecordingInfo, OtherVersionsAreReadNoFurther)
{
    auto data = Bytes({0x02, 0x00, 0x05, 0x00, 0x00, 0x00}, {RULES_HASH});
    auto info = MakeInfo(1, "", "");
    size_t offset = 0;
    // True here means only that the version was read: the offset stops after its two bytes, and
    // the rest is left for the caller to deal with.
    ASSERT_TRUE(info.Read(data, offset));
    EXPECT_EQ(offset, 2u);
    EXPECT_EQ(info.seed, 1);
    EXPECT_EQ(info.rulesHash, "");
}

class RecordingVerification : public testing::TempContentTest {
protected:
    void SetUp() override
    {
        TempContentTest::SetUp();
        WriteFile("ResourceRoot.txt", "Game");
        WriteFile("Game/rules.txt", current_);
        WriteFile("Game/prop_rules.txt", props_);
        WriteFile("Game/Rules/rules_1.txt", older_);
    }

    std::string Hash(const std::string& text) { return GenerationRules::GetHashFromText(text); }

    std::string current_ = "Level\n\tA Level\n";
    std::string older_ = "Level\n\tOld Level\n";
    std::string props_ = "DrivingCars\n\tProp_Car\n";
};

TEST_F(RecordingVerification, AcceptsRecordsWhoseGrammarsCanBeLoaded)
{
    struct Case {
        const char* name;
        std::string rules;
        std::string props;
        bool valid;
    };
    // The two hashes are not treated alike: an empty prop hash passes, while an empty course hash
    // fails.
    const std::vector<Case> cases{
        {"CurrentFiles", Hash(current_), Hash(props_), true},
        {"OlderCourseRules", Hash(older_), Hash(props_), true},
        {"NoPropRulesHash", Hash(current_), "", true},
        {"UnknownPropRulesHash", Hash(current_), std::string(32, 'e'), false},
        {"EmptyCourseRulesHash", "", Hash(props_), false},
        {"UnknownCourseRulesHash", std::string(32, 'e'), Hash(props_), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeInfo(5, c.rules, c.props).VerifyRulesCanLoad(), c.valid) << c.name;

    // A record of another version keeps its empty hashes and fails.
    WorldBuilderRecordingInfo other;
    size_t offset = 0;
    ASSERT_TRUE(other.Read(Bytes({0x03, 0x00}), offset));
    EXPECT_FALSE(other.VerifyRulesCanLoad());
}

TEST(WorldBuilderRecordingInfo, RecordOfTheShippedGrammarsVerifies)
{
    engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
    // Reset after the root changes, so that a grammar cached under another root is not taken for
    // the shipped one.
    GenerationRules::ResetRulesCache();
    auto rules = GenerationRules::FromResource("Korvan/rules");
    auto props = GenerationRules::FromResource("Korvan/prop_rules");
    ASSERT_TRUE(rules);
    ASSERT_TRUE(props);

    std::vector<uint8_t> data;
    MakeInfo(2024, rules->hash, props->hash).Write(data);
    // The size holds only if the two hashes together have 64 characters: 72 less the 8 bytes of
    // version, seed and length prefixes.
    ASSERT_EQ(data.size(), 72u);
    WorldBuilderRecordingInfo read;
    size_t offset = 0;
    ASSERT_TRUE(read.Read(data, offset));
    EXPECT_TRUE(read.VerifyRulesCanLoad());
}

} // namespace
} // namespace korvan
