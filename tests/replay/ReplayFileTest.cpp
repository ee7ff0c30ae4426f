/*
 * Checks the replay file format from both sides: saved replays are compared byte for byte with
 * files built by hand, and hand-built or damaged files are loaded. A file is a header, one zstd
 * frame holding the body, a 4-byte footer and a 32-byte HMAC over all that precedes it. A full
 * load checks the signature, then the header, then the body; a header-only load skips the
 * signature and stops early. SmallReplay, Header and Body describe the same run, and many tests
 * patch their bytes at fixed offsets, so the three and those offsets must change together.
 */
#include <algorithm>
#include <fstream>
#include <memory>
#include <random>

#include <gtest/gtest.h>
#include <zstd.h>

#include "core/ZindleCompression.h"
#include "engine/base/Clock.h"
#include "course/GenerationRules.h"
#include "course/GrammarDiagnostics.h"
#include "replay/KorvanReplay.h"
#include "ReplayTestSupport.h"

namespace korvan {
namespace {

using namespace korvan::testing;

constexpr uint32_t SAVE_TIME = 1600000000; // 0x5F5E1000

class ReplayFileTest : public ReplayFileFixture {
protected:
    // The base fixture is set up first and torn down last. The time source is static, so a test
    // that left it set would pass its fixed time on to later ones.
    void SetUp() override
    {
        ReplayFileFixture::SetUp();
        KorvanReplay::saveTimeSource.Set([] { return SAVE_TIME; });
    }
    void TearDown() override
    {
        KorvanReplay::saveTimeSource.Clear();
        ReplayFileFixture::TearDown();
    }

    // A small run with one of everything the body holds.
    static std::unique_ptr<KorvanReplay> SmallReplay()
    {
        // The values show what the format loses as well as what it keeps: seed 70000 does not fit
        // 16 bits, and steering 1.0 lies just past the largest signed 16-bit step. The fractions
        // are exact in binary, so the tests can compare with equality.
        auto r = std::make_unique<KorvanReplay>();
        r->worldBuilderInfo.seed = 12345;
        r->worldBuilderInfo.SetInfo(RULES_HASH, PROP_RULES_HASH);
        r->themeIndex = 2;
        r->distance = 123.5f;
        r->endOfReplayTimestamp = 1.25f;
        r->characterIndex = 1;
        r->costumePartsIndex = {1, 2, 3, 4};
        r->boardPartsIndex = {5, 6, 7};
        r->levelAxiomInt = 1;
        r->frameTimestamps = {0.0f, 0.5f, 1.0f};
        r->frameCount = 3;
        r->trafficSeeds = {70000, 5};
        r->toggleDetachedFromBoard = {0.0f, 1.0f};
        r->toggleJumpInput = {0.5f};
        r->deathes = {7};
        // The Create and Add...System calls make the tracks, so they have to come before the first
        // item for their track.
        r->CreateSteeringRecorder(0);
        for (float turn : {0.5f, -0.5f, 1.0f})
            r->steeringRecorder->AddFrame(turn);
        r->AddFxRecordingSystem(BaseReplay::FxResult{});
        // glm takes w first, so this is the identity rotation, stored as six zero bytes.
        r->fx->AddFxItem(3, 0.5f, glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0));
        r->AddPickupRecordingSystem(nullptr);
        r->pickups->AddClaimedPickup(0.25f, 1, 5.0f);
        r->CreateCrashEffectRecordingSystem();
        r->crashEffects->AddPickup(2);
        return r;
    }

    // The header of SmallReplay at the given minor version, by hand.
    static Bytes Header(int minor, bool specialBoard = false)
    {
        Bytes h;
        Put(h, {0xFF, 0xFA, 0xF0, 0xF0});
        PutU16(h, 2);
        PutU16(h, static_cast<uint16_t>(minor));
        // From minor 3 on, the save time and the course record stand ahead of the distance, and a
        // theme byte is added. Older headers have neither theme nor character.
        if (minor >= 3) {
            PutU32(h, SAVE_TIME);
            PutCourseRecord(h, 12345);
            Put(h, {0x02});          // theme
            PutF32(h, 123.5f);       // distance
            PutF32(h, 1.25f);        // end time
            if (minor >= 4)
                Put(h, {0x01});      // character
        } else {
            PutF32(h, 123.5f);
            PutU32(h, SAVE_TIME);
            PutF32(h, 1.25f);
            PutCourseRecord(h, 12345);
        }
        // The costume parts have a count in front, and a flag for the special board follows them.
        // When it is set, a single index replaces the count and the three board parts: 2 bytes
        // instead of 5, which shrinks the 104-byte header to 101.
        Put(h, {0x04, 0x01, 0x02, 0x03, 0x04});
        if (specialBoard)
            Put(h, {0x01, 0x09});
        else
            Put(h, {0x00, 0x03, 0x05, 0x06, 0x07});
        return h;
    }

    // The body of SmallReplay at the given minor version, by hand.
    static Bytes Body(int minor)
    {
        Bytes b;
        // Other tests patch this body by offset. With the axiom at byte 0, the frame count is at
        // 1, the traffic count at 3 and the timestamp count at 1 + 2 + 6 + 10 + 6 + 4 = 29, so
        // resizing an early track shifts those offsets.
        if (minor >= 3)
            Put(b, {0x01});                                     // level axiom "Level_Easy"
        Put(b, {0x03, 0x00});                                   // frame count
        // A seed keeps its low 16 bits: 70000 - 65536 = 4464, which is 0x1170, low byte first.
        Put(b, {0x02, 0x00, 0x70, 0x11, 0x05, 0x00});           // traffic seeds 70000 -> 4464, 5
        Put(b, {0x02, 0x00, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F}); // detach toggles 0, 1
        Put(b, {0x01, 0x00, 0x00, 0x00, 0x00, 0x3F});           // jump toggle 0.5
        Put(b, {0x01, 0x00, 0x07, 0x00});                       // crash type 7
        Put(b, {0x03, 0x00, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); // timestamps
        Put(b, {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}); // ragdoll, board, body: empty
        // Steering is stored in steps of 1/32768: 0.5 is 16384 (0x4000) and -0.5 is -16384
        // (0xC000). 1.0 would need 32768, one more than a signed 16-bit number holds.
        Put(b, {0x03, 0x00, 0x00, 0x40, 0x00, 0xC0, 0xFF, 0x7F}); // steering; 1.0 held at 32767
        Put(b, {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x03}); // effects: one at 0.5, type 3
        Put(b, {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40}); // position
        Put(b, {0, 0, 0, 0, 0, 0, 0x00});                       // rotation, no velocity
        Put(b, {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x80, 0x3E, 0x01, 0x00, 0x00, 0xA0, 0x40}); // claims
        // These 7 bytes close the body from minor 2 on: one handed-out value, then a claim count
        // of 0. Tests that count offsets from the end of the body rely on this length.
        if (minor >= 2)
            Put(b, {0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00}); // crash effects: handed-out 2
        return b;
    }

    // Leaves out theme and character, whose expected values depend on the version of the file.
    static void ExpectSmallReplayHeader(const KorvanReplay& r)
    {
        EXPECT_EQ(r.worldBuilderInfo.seed, 12345);
        EXPECT_EQ(r.worldBuilderInfo.rulesHash, RULES_HASH);
        EXPECT_EQ(r.worldBuilderInfo.propRulesHash, PROP_RULES_HASH);
        EXPECT_EQ(r.distance, 123.5f);
        EXPECT_EQ(r.endOfReplayTimestamp, 1.25f);
        EXPECT_EQ(r.costumePartsIndex, (std::array<uint8_t, 4>{1, 2, 3, 4}));
        EXPECT_EQ(r.boardPartsIndex, (std::array<uint8_t, 3>{5, 6, 7}));
        EXPECT_FALSE(r.usingSpecialBoard);
    }

    // A failed ASSERT returns from this helper alone and the calling test goes on. The asserts
    // stand in front of the pointer and index uses that need them.
    static void ExpectSmallReplayBody(KorvanReplay& r)
    {
        EXPECT_EQ(r.frameCount, 3);
        EXPECT_EQ(r.frameTimestamps, (std::vector<float>{0.0f, 0.5f, 1.0f}));
        // Expects what the file can hold, not what SmallReplay set: 70000 comes back as 4464, and
        // steering 1.0 as 32767/32768.
        EXPECT_EQ(r.trafficSeeds, (std::vector<int>{4464, 5}));
        EXPECT_EQ(r.toggleDetachedFromBoard, (std::vector<float>{0.0f, 1.0f}));
        EXPECT_EQ(r.toggleJumpInput, (std::vector<float>{0.5f}));
        EXPECT_EQ(r.deathes, (std::vector<int>{7}));
        ASSERT_TRUE(r.steeringRecorder);
        ASSERT_EQ(r.steeringRecorder->frames.size(), 3u);
        EXPECT_EQ(r.steeringRecorder->FrameData(2), 32767.0f / 32768.0f);
        EXPECT_TRUE(r.steeringRecorder->startStopFrames.empty());
        ASSERT_TRUE(r.fx);
        ASSERT_EQ(r.fx->items.size(), 1u);
        EXPECT_EQ(r.fx->items[0].type, 3);
        EXPECT_EQ(r.fx->items[0].position, glm::vec3(1, 2, 3));
        ASSERT_TRUE(r.pickups);
        ASSERT_EQ(r.pickups->pickupsClaimed.size(), 1u);
        EXPECT_EQ(r.pickups->pickupsClaimed[0].timestamp, 0.25f);
        EXPECT_EQ(r.pickups->pickupsClaimed[0].duration, 5.0f);
    }
};

// The hand-built headers carry these constants, so they have to equal what the code computes from
// the fixture texts; a hash that matches no rules makes a load fail with RulesHashError.
TEST_F(ReplayFileTest, RulesFixtureHashes)
{
    EXPECT_EQ(GenerationRules::GetHashFromText(RULES_TEXT), RULES_HASH);
    EXPECT_EQ(GenerationRules::GetHashFromText(PROP_RULES_TEXT), PROP_RULES_HASH);
}

TEST_F(ReplayFileTest, SmallFileGolden)
{
    auto replay = SmallReplay();
    auto file = replay->SaveDataToMemory();
    ASSERT_TRUE(file) << (reported.empty() ? "" : reported[0]);
    const Bytes header = Header(4);
    ASSERT_EQ(header.size(), static_cast<size_t>(KorvanReplay::GetHeaderLength()));
    // Guards the slices below: 104 bytes in front and 4 + 32 behind have to leave something for
    // the frame.
    ASSERT_GT(file->size(), header.size() + 36);
    EXPECT_EQ(Bytes(file->begin(), file->begin() + 104), header);

    // One zstd frame at level 20 with the content size, holding exactly the body.
    const Bytes body = Body(4);
    const Bytes frame(file->begin() + 104, file->end() - 36);
    ASSERT_EQ(ZSTD_getFrameContentSize(frame.data(), frame.size()), body.size());
    // The expected frame is compressed here instead of being kept as bytes, so the comparison
    // follows whichever zstd the test is linked with.
    Bytes expectedFrame(ZSTD_compressBound(body.size()));
    expectedFrame.resize(ZSTD_compress(expectedFrame.data(), expectedFrame.size(), body.data(), body.size(), 20));
    EXPECT_EQ(frame, expectedFrame);
    Bytes plain(body.size());
    ASSERT_EQ(ZSTD_decompress(plain.data(), plain.size(), frame.data(), frame.size()), body.size());
    EXPECT_EQ(plain, body);

    // Footer, then the HMAC of everything before it.
    EXPECT_EQ(Bytes(file->end() - 36, file->end() - 32), (Bytes{0xFF, 0xFA, 0xF0, 0xF0}));
    EXPECT_EQ(Bytes(file->end() - 32, file->end()), Hmac(Bytes(file->begin(), file->end() - 32)));
    // SignedFile has to give the same bytes as a real save; the tests that build their input with
    // it depend on that.
    EXPECT_EQ(*file, SignedFile(header, body));

    KorvanReplay back;
    ASSERT_TRUE(back.LoadDataFromMemory(*file, false));
    EXPECT_FALSE(back.IsHeaderOnly);
    EXPECT_EQ(back.characterIndex, 1);
    EXPECT_EQ(back.themeIndex, 2);
    EXPECT_EQ(back.levelAxiom(), "Level_Easy");
    ExpectSmallReplayHeader(back);
    ExpectSmallReplayBody(back);
    EXPECT_EQ(back.crashEffects->GetNextPickup(), 2);

    // Reading the same file again into the same replay gives the same run.
    ASSERT_TRUE(back.LoadDataFromMemory(*file, false));
    ExpectSmallReplayBody(back);
    // The 2 was already taken after the first load, so getting it again shows that the second load
    // refilled the track. The -1 after it shows that the list was replaced, not extended.
    EXPECT_EQ(back.crashEffects->GetNextPickup(), 2);
    EXPECT_EQ(back.crashEffects->GetNextPickup(), -1);
    EXPECT_TRUE(reported.empty());
}

TEST_F(ReplayFileTest, SaveTimeComesFromTheGameClock)
{
    // Whole seconds since 1970 in UTC, the fraction dropped.
    KorvanReplay::saveTimeSource.Clear();
    // With no time source set, saving falls back to the game clock. It stands 900 ms past the
    // second, so rounding instead of dropping the fraction would store 1600000001.
    engine::Clock::SetFixedUtcNow(engine::UtcDateTime(std::chrono::seconds(SAVE_TIME)) +
                                  std::chrono::milliseconds(900));
    auto file = SmallReplay()->SaveDataToMemory();
    // Released before the ASSERT, which could leave the test early with the clock still fixed.
    engine::Clock::SetFixedUtcNow(std::nullopt);
    ASSERT_TRUE(file);
    EXPECT_EQ(Bytes(file->begin(), file->begin() + 104), Header(4));
}

TEST_F(ReplayFileTest, OlderVersionsRead)
{
    struct Case {
        int minor;
        uint8_t character;
        const char* axiom;
        int crashEffectIter;
    };
    // 2.3: no character byte; 2.2: version-1 header, no axiom byte, crash
    // effects present; 2.1 and 2.0: no crash-effect track.
    const Case cases[] = {{4, 1, "Level_Easy", 2}, {3, 0, "Level_Easy", 2}, {2, 0, "Level", 2},
                          {1, 0, "Level", -1},     {0, 0, "Level", -1}};
    // Where a version has no bytes for a field, the load leaves a default: character and theme 0,
    // level "Level", crash-effect position -1.
    for (const auto& c : cases) {
        KorvanReplay r;
        ASSERT_TRUE(r.LoadDataFromMemory(SignedFile(Header(c.minor), Body(c.minor)), false)) << c.minor;
        EXPECT_EQ(r.characterIndex, c.character) << c.minor;
        EXPECT_EQ(r.levelAxiom(), c.axiom) << c.minor;
        EXPECT_EQ(r.themeIndex, c.minor >= 3 ? 2 : 0) << c.minor;
        EXPECT_EQ(r.GetCrashEffectIter(), c.crashEffectIter) << c.minor;
        ExpectSmallReplayHeader(r);
        ExpectSmallReplayBody(r);
    }
    EXPECT_TRUE(reported.empty());
}

TEST_F(ReplayFileTest, HeaderErrors)
{
    // The edit runs after the first 12 bytes and before the course record. It can patch the magic
    // number or version in h, at indices 0, 4 and 6, or change a hash or a part count before that
    // is written.
    auto withHeader = [](auto edit) {
        Bytes h;
        Put(h, {0xFF, 0xFA, 0xF0, 0xF0});
        PutU16(h, 2);
        PutU16(h, 4);
        PutU32(h, SAVE_TIME);
        std::string rules = RULES_HASH, props = PROP_RULES_HASH;
        uint8_t costumeCount = 4, boardCount = 3;
        edit(h, rules, props, costumeCount, boardCount);
        PutCourseRecord(h, 1, rules, props);
        Put(h, {0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x00});
        Put(h, {costumeCount, 1, 2, 3, 4, 0x00, boardCount, 1, 2, 3});
        return h;
    };
    using E = BaseReplay::Error;
    struct Case {
        const char* what;
        Bytes header;
        bool ok;
        E error;
    };
    // A wrong magic number gives no error code, while major 3 and minor 5 have codes of their own.
    // An empty course-rules hash is refused, but an empty prop-rules hash is accepted.
    const Case cases[] = {
        {"good", withHeader([](Bytes&, std::string&, std::string&, uint8_t&, uint8_t&) {}), true, E::None},
        {"bad magic", withHeader([](Bytes& h, std::string&, std::string&, uint8_t&, uint8_t&) { h[0] = 0; }), false,
         E::None},
        {"major 3", withHeader([](Bytes& h, std::string&, std::string&, uint8_t&, uint8_t&) { h[4] = 3; }), false,
         E::WrongVersion},
        {"minor 5", withHeader([](Bytes& h, std::string&, std::string&, uint8_t&, uint8_t&) { h[6] = 5; }), false,
         E::NewerVersion},
        {"unknown rules", withHeader([](Bytes&, std::string& r, std::string&, uint8_t&, uint8_t&) { r[0] = 'f'; }),
         false, E::RulesHashError},
        {"empty rules", withHeader([](Bytes&, std::string& r, std::string&, uint8_t&, uint8_t&) { r.clear(); }), false,
         E::RulesHashError},
        {"empty prop rules", withHeader([](Bytes&, std::string&, std::string& p, uint8_t&, uint8_t&) { p.clear(); }),
         true, E::None},
        {"unknown prop rules",
         withHeader([](Bytes&, std::string&, std::string& p, uint8_t&, uint8_t&) { p[1] = 'x'; }), false,
         E::RulesHashError},
        {"costume count", withHeader([](Bytes&, std::string&, std::string&, uint8_t& c, uint8_t&) { c = 5; }), false,
         E::Unknown},
        {"board count", withHeader([](Bytes&, std::string&, std::string&, uint8_t&, uint8_t& b) { b = 2; }), false,
         E::Unknown},
    };
    for (const auto& c : cases) {
        KorvanReplay r;
        // Starts from an error, so the cases that expect None show that a load clears the old
        // value.
        r.lastError = E::Unknown;
        EXPECT_EQ(r.LoadDataFromMemory(c.header, true), c.ok) << c.what;
        EXPECT_EQ(r.GetError(), c.error) << c.what;
        EXPECT_EQ(r.IsHeaderOnly, c.ok) << c.what;
    }
    // These refusals reach the caller through the result and the error code, not through the
    // crash-report service.
    EXPECT_TRUE(reported.empty());
}

TEST_F(ReplayFileTest, HeaderOnlyReadsTheFirstBytes)
{
    // A special board makes the header 101 bytes; the first 104 bytes of the
    // file are enough and the 3 body bytes after the header are ignored.
    auto replay = SmallReplay();
    replay->usingSpecialBoard = true;
    replay->specialBoardsIndex = 9;
    auto file = replay->SaveDataToMemory();
    ASSERT_TRUE(file);
    EXPECT_EQ(Bytes(file->begin(), file->begin() + 101), Header(4, true));
    KorvanReplay r;
    ASSERT_TRUE(r.LoadDataFromMemory(std::span(*file).first(104), true));
    EXPECT_TRUE(r.IsHeaderOnly);
    EXPECT_TRUE(r.usingSpecialBoard);
    EXPECT_EQ(r.specialBoardsIndex, 9);
    EXPECT_EQ(r.distance, 123.5f);
    EXPECT_TRUE(r.frameTimestamps.empty());

    // A header cut short is an error of its own, not a crash.
    KorvanReplay cut;
    // Sixty bytes end inside the course record, so parsing runs out of data. Unlike a header
    // refused for its values, this is reported.
    EXPECT_FALSE(cut.LoadDataFromMemory(std::span(*file).first(60), true));
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(ReplayFileTest, AnyChangeAfterTheHeaderFailsTheFullLoadOnly)
{
    const Bytes file = SignedFile(Header(4), Body(4));
    // One flipped bit per byte from 104 on covers the compressed body, the footer and the
    // signature itself.
    for (size_t i = 104; i < file.size(); ++i) {
        Bytes bad = file;
        bad[i] ^= 0x01;
        KorvanReplay r;
        EXPECT_FALSE(r.LoadDataFromMemory(bad, false)) << i;
        EXPECT_EQ(r.GetError(), BaseReplay::Error::None) << i;
        // Nothing after the header was read: the signature is checked first.
        EXPECT_TRUE(r.frameTimestamps.empty()) << i;
        KorvanReplay h;
        // A header-only load does not look at the signature, so it accepts the same file; a caller
        // that needs the values verified has to do a full load.
        EXPECT_TRUE(h.LoadDataFromMemory(bad, true)) << i;
    }
    // Refused without an error to report: the damage is found before decompressing.
    EXPECT_TRUE(reported.empty());
}

TEST_F(ReplayFileTest, ABadSignatureIsFoundBeforeTheHeaderIsRead)
{
    // Rules the header could name but the content does not hold: checking
    // them would read the current rules and scan the older ones, where a
    // broken grammar is reported as it is read.
    std::filesystem::create_directories(root_ / "Korvan" / "Rules");
    WriteText(root_ / "Korvan" / "Rules" / "rules_broken.txt", "Level\n\tOld_B:2-1 Level\n");
    std::vector<std::string> grammarReports;
    // The handler refers to a local list, so it must be removed before the test ends. The checks
    // in between are EXPECTs, which do not return early, so the last line is reached.
    GrammarDiagnostics::SetHandler([&](std::string_view m) { grammarReports.emplace_back(m); });

    Bytes unknownRules = Header(4);
    unknownRules[19] ^= 0x01; // a character of the course-rules hash
    Bytes wrongMajor = Header(4);
    wrongMajor[4] = 3;
    Bytes costumeCount = Header(4);
    // Behind the costume count lie four costume parts, the board flag, the board count and three
    // board parts, 9 bytes in all, so it is the tenth from the end.
    costumeCount[costumeCount.size() - 10] = 5;
    const struct {
        const char* what;
        Bytes header;
    } cases[] = {{"good header", Header(4)},
                 {"unknown rules", unknownRules},
                 {"wrong major version", wrongMajor},
                 {"wrong costume count", costumeCount}};
    for (const auto& c : cases) {
        // Counted from the end, 1 is the last byte of the signature. Footer and signature take 36
        // bytes, so 40 falls in the last bytes of the compressed body, which the signature also
        // covers.
        for (size_t flipped : {size_t{1}, size_t{40}}) {
            Bytes file = SignedFile(c.header, Body(4));
            file[file.size() - flipped] ^= 0x20; // in the signature, or in the footer it covers
            KorvanReplay r;
            // The fields get values that the file does not hold, so a header read ahead of the
            // signature check would show up in the comparisons below.
            r.worldBuilderInfo.seed = 77;
            r.worldBuilderInfo.SetInfo("untouched", "untouched too");
            r.themeIndex = 9;
            r.distance = -3.0f;
            r.characterIndex = 5;
            r.costumePartsIndex = {9, 9, 9, 9};
            r.boardPartsIndex = {8, 8, 8};
            r.usingSpecialBoard = true;
            r.specialBoardsIndex = 6;
            EXPECT_FALSE(r.LoadDataFromMemory(file, false)) << c.what;
            EXPECT_EQ(r.GetError(), BaseReplay::Error::None) << c.what;
            EXPECT_FALSE(r.IsHeaderOnly) << c.what;
            EXPECT_EQ(r.worldBuilderInfo.seed, 77) << c.what;
            EXPECT_EQ(r.worldBuilderInfo.rulesHash, "untouched") << c.what;
            EXPECT_EQ(r.worldBuilderInfo.propRulesHash, "untouched too") << c.what;
            EXPECT_EQ(r.themeIndex, 9) << c.what;
            EXPECT_EQ(r.distance, -3.0f) << c.what;
            // Not set above: -1 is what a new replay starts with.
            EXPECT_EQ(r.endOfReplayTimestamp, -1.0f) << c.what;
            EXPECT_EQ(r.characterIndex, 5) << c.what;
            EXPECT_EQ(r.costumePartsIndex, (std::array<uint8_t, 4>{9, 9, 9, 9})) << c.what;
            EXPECT_EQ(r.boardPartsIndex, (std::array<uint8_t, 3>{8, 8, 8})) << c.what;
            EXPECT_TRUE(r.usingSpecialBoard) << c.what;
            EXPECT_EQ(r.specialBoardsIndex, 6) << c.what;
        }
    }
    EXPECT_TRUE(grammarReports.empty());
    EXPECT_TRUE(reported.empty());

    // Signed, the same unknown rules are looked for and refused as before.
    KorvanReplay r;
    // This gives the silence above its meaning: with a valid signature, the same setup does reach
    // the rules and does report the broken grammar.
    EXPECT_FALSE(r.LoadDataFromMemory(SignedFile(unknownRules, Body(4)), false));
    EXPECT_EQ(r.GetError(), BaseReplay::Error::RulesHashError);
    EXPECT_FALSE(grammarReports.empty());
    GrammarDiagnostics::SetHandler(nullptr);
}

TEST_F(ReplayFileTest, EventTrackIndicesOutsideTheirTablesAreDamage)
{
    // The body of SmallReplay ends with the powerup claim (index byte 12 bytes
    // from the end: index, duration, then the 7-byte crash-effect track) and
    // the crash-effect track with one handed-out value and no claims.
    auto powerup = [](uint8_t index) {
        Bytes b = Body(4);
        b[b.size() - 12] = index;
        return b;
    };
    auto crashStart = [](uint8_t value) {
        Bytes b = Body(4);
        b[b.size() - 3] = value;
        return b;
    };
    auto crashClaim = [](uint8_t type) {
        Bytes b = Body(4);
        // Drops the claim count of 0 and writes a count of 1 with one claim behind it: time, type,
        // duration.
        b.resize(b.size() - 2);
        PutU16(b, 1);
        PutF32(b, 0.5f);
        b.push_back(type);
        PutF32(b, 2.0f);
        return b;
    };
    // The limits are tried at the last accepted value, one past it and at 255. A crash-effect
    // start may be 4 while a claimed type stops at 3, so the two cannot share one limit.
    const struct {
        const char* what;
        Bytes body;
        bool ok;
    } cases[] = {
        {"last powerup", powerup(4), true},
        {"powerup past the table", powerup(5), false},
        {"powerup 255", powerup(255), false},
        {"last crash-effect start", crashStart(4), true},
        {"crash-effect start past the cycle", crashStart(5), false},
        {"crash-effect start 255", crashStart(255), false},
        {"last crash-effect type", crashClaim(3), true},
        {"crash-effect type past the types", crashClaim(4), false},
        {"crash-effect type 255", crashClaim(255), false},
    };
    for (const auto& c : cases) {
        reported.clear();
        KorvanReplay r;
        EXPECT_EQ(r.LoadDataFromMemory(SignedFile(Header(4), c.body), false), c.ok) << c.what;
        EXPECT_EQ(r.GetError(), BaseReplay::Error::None) << c.what;
        // Refused as a body that does not parse: passed to the crash-report service.
        EXPECT_EQ(reported.size(), c.ok ? 0u : 1u) << c.what;
    }
}

TEST_F(ReplayFileTest, TruncatedFilesAreRefused)
{
    const Bytes file = SignedFile(Header(4), Body(4));
    // Tries each length short of the whole file. A full load no longer finds its signature at the
    // end, while a header-only load works as soon as the 104 header bytes are there.
    for (size_t n = 0; n < file.size(); ++n) {
        KorvanReplay r;
        EXPECT_FALSE(r.LoadDataFromMemory(std::span(file).first(n), false)) << n;
        KorvanReplay h;
        EXPECT_EQ(h.LoadDataFromMemory(std::span(file).first(n), true), n >= 104) << n;
    }
    // A file with nothing between the header and the trailer.
    Bytes empty = Header(4);
    // The signature is valid here; what is missing is the zstd frame.
    AppendFooterAndSignature(empty);
    KorvanReplay r;
    EXPECT_FALSE(r.LoadDataFromMemory(empty, false));
}

TEST_F(ReplayFileTest, BodiesThatDoNotDecompressOrParseAreRefused)
{
    // A frame that claims a content size far above the cap.
    Bytes huge = Header(4);
    // Starts with the zstd magic number and a descriptor that announces an eight-byte content
    // size. Stored low byte first, a 1 in byte 5 means 2^(8*5) = 2^40, a number that must not be
    // used to reserve memory.
    Put(huge, {0x28, 0xB5, 0x2F, 0xFD, 0xE0});
    for (int i = 0; i < 8; ++i)
        huge.push_back(i == 5 ? 0x01 : 0x00); // 2^40 bytes
    Put(huge, {0x01, 0x00, 0x00});
    AppendFooterAndSignature(huge);

    // A frame that does not state its content size.
    const Bytes body = Body(4);
    Bytes streamed = Header(4);
    {
        ZSTD_CCtx* cctx = ZSTD_createCCtx();
        // A single ZSTD_e_end call knows the whole input size and would write it into the frame,
        // so the flag has to be turned off.
        ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 0);
        Bytes out(ZSTD_compressBound(body.size()) + 64);
        ZSTD_inBuffer in{body.data(), body.size(), 0};
        ZSTD_outBuffer o{out.data(), out.size(), 0};
        ZSTD_compressStream2(cctx, &o, &in, ZSTD_e_end);
        ZSTD_freeCCtx(cctx);
        out.resize(o.pos);
        // Makes sure that the frame really lacks its size; with it, this would be an ordinary file
        // that loads.
        ASSERT_EQ(ZSTD_getFrameContentSize(out.data(), out.size()), ZSTD_CONTENTSIZE_UNKNOWN);
        streamed.insert(streamed.end(), out.begin(), out.end());
        AppendFooterAndSignature(streamed);
    }

    Bytes badAxiom = Body(4);
    // The level byte of SmallReplay is 1; the value 2 names no level.
    badAxiom[0] = 2;
    Bytes noFrames = Body(4);
    noFrames[29] = 0; // the count in front of the frame timestamps
    Bytes lyingCount = Body(4);
    // 255 seeds of 2 bytes would take 510 bytes, more than the whole body, so a count has to be
    // held against the data that is left.
    lyingCount[3] = 0xFF; // 255 traffic seeds in a body of a few dozen bytes

    const std::pair<const char*, Bytes> cases[] = {
        {"content size above the cap", huge},
        {"no content size", streamed},
        {"not a frame", [] {
             Bytes f = Header(4);
             Put(f, {1, 2, 3, 4, 5, 6, 7, 8});
             AppendFooterAndSignature(f);
             return f;
         }()},
        {"body ends early", SignedFile(Header(4), Bytes(body.begin(), body.begin() + 30))},
        {"unknown level axiom", SignedFile(Header(4), badAxiom)},
        {"no frames", SignedFile(Header(4), noFrames)},
        {"count beyond the data", SignedFile(Header(4), lyingCount)},
    };
    for (const auto& [what, file] : cases) {
        reported.clear();
        KorvanReplay r;
        // These files are all validly signed, so the refusal comes from decompressing or parsing.
        // That sends one report, while the error code stays None.
        EXPECT_FALSE(r.LoadDataFromMemory(file, false)) << what;
        EXPECT_EQ(r.GetError(), BaseReplay::Error::None) << what;
        EXPECT_EQ(reported.size(), 1u) << what;
    }
}

TEST_F(ReplayFileTest, ZeroBytesAfterTheLastTrackAreIgnored)
{
    Bytes padded = Body(4);
    // The zeros go inside the compressed body, not behind the signature, so frame and signature
    // stay valid and the parser stops after its last track.
    padded.resize(padded.size() + 16, 0);
    KorvanReplay r;
    ASSERT_TRUE(r.LoadDataFromMemory(SignedFile(Header(4), padded), false));
    ExpectSmallReplayBody(r);
}

TEST_F(ReplayFileTest, LongRunsReadBack)
{
    // More than 32,767 frames: counts are unsigned 16-bit numbers.
    KorvanReplay replay;
    replay.worldBuilderInfo.SetInfo(RULES_HASH, PROP_RULES_HASH);
    replay.CreateSteeringRecorder(0);
    // Read as signed, a count above 32,767 would come back negative. Steering alternates between
    // two values that 16 bits hold exactly, so odd frame 40001 shows that late samples survive and
    // have not shifted by one.
    for (int i = 0; i < BaseReplay::MAX_FRAMES; ++i) {
        replay.frameTimestamps.push_back(i * 0.1f);
        replay.steeringRecorder->AddFrame(i % 2 == 0 ? 0.25f : -0.25f);
    }
    replay.frameCount = BaseReplay::MAX_FRAMES;
    auto file = replay.SaveDataToMemory();
    ASSERT_TRUE(file);
    KorvanReplay back;
    ASSERT_TRUE(back.LoadDataFromMemory(*file, false));
    EXPECT_EQ(back.frameCount, BaseReplay::MAX_FRAMES);
    ASSERT_EQ(back.frameTimestamps.size(), static_cast<size_t>(BaseReplay::MAX_FRAMES));
    EXPECT_NEAR(back.frameTimestamps.back(), (BaseReplay::MAX_FRAMES - 1) * 0.1f, 1e-3f);
    EXPECT_EQ(back.steeringRecorder->frames.size(), static_cast<size_t>(BaseReplay::MAX_FRAMES));
    EXPECT_EQ(back.steeringRecorder->FrameData(40001), -0.25f);
}

TEST_F(ReplayFileTest, SavesThatCannotBeWrittenFail)
{
    // A failed save returns no data and sends one report instead of throwing.
    KorvanReplay empty;
    EXPECT_FALSE(empty.SaveDataToMemory());
    EXPECT_EQ(reported.size(), 1u);

    auto replay = SmallReplay();
    // A handed-out value takes one byte, and 300 would come back as 44. Traffic seeds are cut to
    // fit, but here the save fails.
    replay->crashEffects->AddPickup(300);
    EXPECT_FALSE(replay->SaveDataToMemory());
    EXPECT_EQ(reported.size(), 2u);

    // A failed save leaves the file that was there.
    const auto path = root_ / "last.replay";
    auto good = SmallReplay();
    ASSERT_TRUE(good->SaveDataToPath(path));
    // Uses the same path on purpose: the failing save must neither replace the good file nor leave
    // its temporary .saving file behind.
    EXPECT_FALSE(replay->SaveDataToPath(path));
    EXPECT_FALSE(std::filesystem::exists(root_ / "last.replay.saving"));
    KorvanReplay back;
    EXPECT_TRUE(back.LoadDataFromPath(path, false));
    ExpectSmallReplayBody(back);

    // Saving does not create the folders of the path.
    EXPECT_FALSE(good->SaveDataToPath(root_ / "missing" / "folder" / "x.replay"));
}

TEST_F(ReplayFileTest, PathsAndResources)
{
    KorvanReplay r;
    EXPECT_FALSE(r.LoadDataFromPath(root_ / "nothing.replay", false));

    const auto oversized = root_ / "oversized.replay";
    { std::ofstream(oversized, std::ios::binary) << "x"; }
    // Extends the one-byte file to just past the size limit without having to write that much
    // data.
    std::filesystem::resize_file(oversized, BaseReplay::MAX_FILE_SIZE + 1);
    EXPECT_FALSE(r.LoadDataFromPath(oversized, true));

    std::filesystem::create_directories(root_ / "Korvan" / "Replays");
    const Bytes file = SignedFile(Header(4), Body(4));
    {
        // The inner scope closes the stream, so the bytes are in the file before it is loaded. The
        // resource is then asked for without its .bytes ending.
        std::ofstream out(root_ / "Korvan" / "Replays" / "demo.bytes", std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    ASSERT_TRUE(r.LoadDataFromResources("Korvan/Replays/demo", false));
    ExpectSmallReplayBody(r);
    EXPECT_FALSE(r.LoadDataFromResources("Korvan/Replays/none", false));
}

TEST_F(ReplayFileTest, AFileSignedUnderAnotherKeyIsRefused)
{
    const Bytes file = SignedFile(Header(4), Body(4));
    BaseReplay::Key other = TestKey();
    other[31] ^= 0x80;
    // The key is static and shared by all replays, so it has to be put back. The load after that
    // shows that the file was good and just the key differed.
    BaseReplay::SetCryptoKey(other);
    KorvanReplay r;
    EXPECT_FALSE(r.LoadDataFromMemory(file, false));
    BaseReplay::SetCryptoKey(TestKey());
    EXPECT_TRUE(r.LoadDataFromMemory(file, false));
}

TEST_F(ReplayFileTest, RandomDamageNeverCrashes)
{
    // A fixed seed repeats the same damage from run to run, so a failure can be reproduced.
    std::mt19937 rng(1234);
    const Bytes header = Header(4);
    const Bytes body = Body(4);
    const Bytes file = SignedFile(header, body);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    // Starts at 1, because XOR with 0 would leave the byte as it was.
    auto byte = [&] { return static_cast<uint8_t>(std::uniform_int_distribution<int>(1, 255)(rng)); };

    // Damage anywhere in the file: the full load always fails.
    for (int i = 0; i < 400; ++i) {
        Bytes bad = file;
        for (int k = 0, n = 1 + static_cast<int>(pick(4)); k < n; ++k)
            bad[pick(bad.size())] ^= byte();
        KorvanReplay r;
        EXPECT_FALSE(r.LoadDataFromMemory(bad, false));
        KorvanReplay h;
        // The result is ignored, since it depends on whether the damage hit a header byte that is
        // checked.
        h.LoadDataFromMemory(bad, true);
    }

    // Damaged bodies and headers that carry a good signature (as a writer
    // with the key could make): loads succeed or fail, never crash.
    for (int i = 0; i < 600; ++i) {
        Bytes h = header;
        Bytes b = body;
        switch (pick(4)) {
        case 0:
            for (int k = 0, n = 1 + static_cast<int>(pick(3)); k < n; ++k)
                b[pick(b.size())] ^= byte();
            break;
        case 1:
            b.resize(pick(b.size()));
            break;
        case 2:
            // The extra byte shifts the fields behind it, and the 0xFF can then turn up as an
            // oversized count or index.
            b.insert(b.begin() + static_cast<std::ptrdiff_t>(pick(b.size())), byte());
            b[pick(b.size())] = 0xFF;
            break;
        default:
            // Leaves out the first 12 bytes, which are magic number, version and save time, so
            // that the damage lands in fields read after the version check.
            h[12 + pick(h.size() - 12)] ^= byte();
            break;
        }
        KorvanReplay r;
        // Getting through the loop is the check; either result of the load is accepted.
        r.LoadDataFromMemory(SignedFile(h, b, 1), false);
    }
}

} // namespace
} // namespace korvan

namespace korvan {
namespace {

TEST_F(ReplayFileTest, HeaderValuesOutsideTheirTablesAreDamage)
{
    // From the end of a 2.4 header: character, part count 4, the four costume
    // parts, no special board, part count 3, deck, trucks, graphic.
    struct Case {
        const char* what;
        // Distance from the end, so 1 is the last byte: graphic 1, trucks 2, deck 3, costume parts
        // 6 to 9, character 11.
        size_t fromEnd;
        uint8_t value;
        bool ok;
    };
    const Case cases[] = {
        {"last character", 11, 1, true},       {"character past the two", 11, 2, false},
        {"last costume", 9, 47, true},         {"costume past the table", 6, 48, false},
        {"last deck", 3, 31, true},            {"deck past the table", 3, 32, false},
        {"graphic past the table", 1, 64, false},
    };
    for (const Case& c : cases) {
        Bytes header = Header(4);
        header[header.size() - c.fromEnd] = c.value;
        KorvanReplay r;
        reported.clear();
        EXPECT_EQ(r.LoadDataFromMemory(SignedFile(header, Body(4)), false), c.ok) << c.what;
        // Both loads give the same answer, so the range checks belong to reading the header and do
        // not wait for the body.
        EXPECT_EQ(r.LoadDataFromMemory(header, true), c.ok) << c.what << " (header only)";
    }
    Bytes special = Header(4, true);
    // With the special board, the header ends in its index, so back() is that byte.
    special.back() = 24;
    KorvanReplay r;
    EXPECT_FALSE(r.LoadDataFromMemory(SignedFile(special, Body(4)), false)) << "special board past the table";
}

} // namespace
} // namespace korvan
