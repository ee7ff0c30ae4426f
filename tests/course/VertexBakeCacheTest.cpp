/*
 * Tests the disk cache of baked meshes from the single record up to the folder that holds the
 * files. A mesh info is written as one checked record; a config gathers records into keyed groups,
 * one file for each theme, and appends new groups behind the last complete one. The file cache
 * below it owns a folder for each version and clears out what does not belong there. Load() has to
 * name a theme before groups are added or looked up, and Save() brings the additions to disk. The
 * tests compare exact bytes, so a change of format has to be made here too.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "course/FileCache.h"
#include "course/VertexBakeConfig.h"
#include "course/VertexFilteredMeshInfo.h"
#include "engine/base/Log.h"
#include "engine/io/AppFolders.h"
#include "engine/render/Mesh.h"

namespace korvan {
namespace {

// Builds the smallest valid record, with each optional channel switched by a flag. The alphas 40
// and 0 are there because alpha is not stored, so a round trip must visibly change them to 255.
VertexFilteredMeshInfo Triangle(const std::string& name, bool colors, bool normals, bool uvs)
{
    VertexFilteredMeshInfo info;
    info.name = name;
    info.indicies = {0, 1, 2};
    info.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1.5f}};
    if (colors)
        info.colors = std::vector<engine::Color32>{{10, 20, 30, 40}, {50, 60, 70, 255}, {255, 0, 1, 0}};
    if (normals)
        info.normals = std::vector<glm::vec3>{{0, 1, 0}, {0, 1, 0}, {0.6f, 0.8f, 0}};
    if (uvs)
        info.uvs = std::vector<glm::vec2>{{0, 0}, {1, 0}, {0.25f, 1}};
    return info;
}

// The app folders under a temporary base, so the cache lives there.
class BakeCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Test name and process id together keep tests that run in parallel out of each other's
        // folders.
        base_ = std::filesystem::temp_directory_path() /
                ("korvan_bake_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                 std::to_string(::getpid()));
        std::filesystem::remove_all(base_);
        engine::AppFolders::SetBase(base_);
        // The sink captures this fixture, so TearDown() has to remove it before the fixture is
        // destroyed.
        engine::Log::SetSink([this](engine::Log::Level, std::string_view m) { log.emplace_back(m); });
    }
    void TearDown() override
    {
        engine::Log::SetSink(nullptr);
        engine::AppFolders::ResetBase();
        std::error_code ec;
        std::filesystem::remove_all(base_, ec);
    }

    // Name and version are set before Enable(): a config enabled without a version has no file
    // cache and works in memory only.
    std::unique_ptr<VertexBakeConfig> MakeConfig()
    {
        auto config = std::make_unique<VertexBakeConfig>();
        config->name = "SectionBake";
        config->cacheVersion = "3";
        config->Enable();
        return config;
    }

    // The folder is the cache version with an "a" appended, so version "3" is stored under "3a".
    std::filesystem::path FilePath(const std::string& theme) const
    {
        return engine::AppFolders::Cache() / "SectionBake" / "3a" / (theme + ".vfm");
    }

    std::vector<uint8_t> ReadAll(const std::filesystem::path& p) const
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path base_;
    std::vector<std::string> log;
};

TEST(VertexFilteredMeshInfoTest, RecordLayoutAndRoundTrip)
{
    // The three bits of mask switch colours, normals and UVs, so the loop covers all eight
    // combinations.
    for (int mask = 0; mask < 8; ++mask) {
        const auto info = Triangle("Road_0", mask & 1, mask & 2, mask & 4);
        BinaryWriter w;
        info.Write(w);
        // Positions take three floats, colours three bytes without alpha, normals three floats and
        // UVs two. With all channels a vertex needs 12 + 3 + 12 + 8 = 35 bytes, and the whole
        // record 4 + 7 + 10 + 6 + 105 + 4 = 136.
        const size_t perVertex = 12 + ((mask & 1) ? 3 : 0) + ((mask & 2) ? 12 : 0) + ((mask & 4) ? 8 : 0);
        // marker, 1-byte length + 6 name bytes, then 10 + 2c + d * perVertex, then the check.
        EXPECT_EQ(w.Position(), 4 + 7 + 10 + 2 * 3 + 3 * perVertex + 4);
        BinaryReader r(w.Bytes());
        EXPECT_EQ(r.ReadUInt32(), VertexFilteredMeshInfo::RECORD_MARKER);
        // Reading the marker moved the position on by four bytes, and Read() expects to start at
        // the marker.
        r.Seek(0);
        VertexFilteredMeshInfo back;
        ASSERT_TRUE(back.Read(r)) << mask;
        EXPECT_EQ(back.GetChannels(), info.GetChannels());
        EXPECT_EQ(back.positions, info.positions);
        EXPECT_EQ(back.indicies, info.indicies);
        if (mask & 1) {
            // Alpha is not stored: it reads back as 255.
            EXPECT_EQ((*back.colors)[0], (engine::Color32{10, 20, 30, 255}));
            EXPECT_EQ((*back.colors)[2], (engine::Color32{255, 0, 1, 255}));
        }
        BinaryWriter again;
        back.Write(again);
        if (!(mask & 1))
            EXPECT_EQ(again.Bytes(), w.Bytes());
    }
}

TEST(VertexFilteredMeshInfoTest, DamagedRecordsFail)
{
    // The one-letter name fixes the offsets used below: marker at 0 to 3, name length at 4, the
    // name at 5 and the index count at 6 to 9. The record is 4 + 2 + 10 + 6 + 45 + 4 = 71 bytes
    // long, so a name length of 0x7f, 127, runs past its end.
    const auto info = Triangle("A", true, false, false);
    BinaryWriter w;
    info.Write(w);
    const auto good = w.Bytes();
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
    } cases[] = {
        {"bad marker", 0, 0x00},
        {"bad check", good.size() - 1, static_cast<uint8_t>(good.back() ^ 1)},
        {"index count 0", 6, 0},
        {"name longer than the data", 4, 0x7f},
    };
    for (const auto& c : cases) {
        auto bytes = good;
        bytes[c.offset] = c.value;
        // The count is four bytes wide, so all of them are cleared, whatever the byte order.
        if (std::string(c.what) == "index count 0")
            bytes[6] = bytes[7] = bytes[8] = bytes[9] = 0;
        BinaryReader r(bytes);
        VertexFilteredMeshInfo back;
        EXPECT_FALSE(back.Read(r)) << c.what;
    }
    // Tries each proper prefix, from no bytes to one byte short. The full length is left out
    // because that record is valid.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(cut));
        BinaryReader r(bytes);
        VertexFilteredMeshInfo back;
        EXPECT_FALSE(back.Read(r)) << cut;
    }
    // The marker alone is enough: the old format is recognised before anything after it is read,
    // and it gets its own message because the remedy is a new cache version.
    BinaryWriter old;
    old.WriteUInt32(VertexFilteredMeshInfo::OLD_RECORD_MARKER);
    BinaryReader r(old.Bytes());
    VertexFilteredMeshInfo back;
    std::string error;
    EXPECT_FALSE(back.Read(r, &error));
    EXPECT_EQ(error, "Old format mesh bake! Change your cache version!");
}

TEST(VertexFilteredMeshInfoTest, MeshConversion)
{
    const auto info = Triangle("Kerb", true, true, true);
    auto mesh = info.ToMesh(true);
    EXPECT_EQ(mesh->name, "Kerb");
    EXPECT_EQ(mesh->vertexCount(), 3);
    EXPECT_EQ(mesh->GetIndices(0), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_FLOAT_EQ(mesh->bounds().max().z, 1.5f);
    // The mesh has normals too; the channel mask decides what is taken over, not what the mesh
    // offers.
    const auto back = VertexFilteredMeshInfo::FromMesh(*mesh, VertexChannels::Colors | VertexChannels::UVs);
    EXPECT_TRUE(back.colors && back.uvs);
    EXPECT_FALSE(back.normals);
}

TEST_F(BakeCacheTest, FileRoundTripByteForByte)
{
    const auto a = Triangle("Street.Baked_0", true, false, false);
    const auto b = Triangle("Street.Baked_1", true, true, true);
    // The empty entry in the middle matches the null mesh at the same place in the mesh list, so
    // positions in the two lists keep lining up.
    VertexBakeConfig::InfoList first{a, std::nullopt, b};
    VertexBakeConfig::InfoList second{a};
    {
        auto config = MakeConfig();
        config->Load("LA");
        config->AddMeshes("LA", "Street.Baked", &first, {a.ToMesh(true), nullptr, b.ToMesh(true)});
        // A group without infos is still recorded, so a later run finds the key with an empty list
        // and can tell it from a key never baked.
        config->AddMeshes("LA", "Empty.Baked", nullptr, {});
        config->AddMeshes("LA", "Kerb.Baked", &second, {a.ToMesh(true)});
        EXPECT_FALSE(config->IsSaved());
        // Static and called without a config, so the live config has to be reachable from shared
        // state.
        VertexBakeConfig::SaveAllBakes();
        EXPECT_TRUE(config->IsSaved());
    }
    // The expected bytes, group by group.
    BinaryWriter expected;
    // A group is its key, one count byte and then the entries. The count includes empty entries,
    // and an empty entry is a single zero byte in place of a record.
    expected.WriteString("Street.Baked");
    expected.WriteByte(3);
    a.Write(expected);
    expected.WriteByte(0);
    b.Write(expected);
    expected.WriteString("Empty.Baked");
    expected.WriteByte(0);
    expected.WriteString("Kerb.Baked");
    expected.WriteByte(1);
    a.Write(expected);
    EXPECT_EQ(ReadAll(FilePath("LA")), expected.Bytes());

    auto config = MakeConfig();
    config->Load("LA");
    // After a complete read the append position is the length of the file.
    EXPECT_EQ(config->endOfCache(), static_cast<int64_t>(expected.Position()));
    VertexBakeConfig::MeshList* meshes = nullptr;
    ASSERT_TRUE(config->TryGetMeshes("LA", "Street.Baked", meshes));
    ASSERT_EQ(meshes->size(), 3u);
    // The null entry keeps its slot, so the third mesh is still found at index 2.
    EXPECT_TRUE((*meshes)[0] && !(*meshes)[1] && (*meshes)[2]);
    EXPECT_EQ((*meshes)[2]->uv()[2], glm::vec2(0.25f, 1));
    ASSERT_TRUE(config->TryGetMeshes("LA", "Empty.Baked", meshes));
    EXPECT_TRUE(meshes->empty());
    EXPECT_FALSE(config->TryGetMeshes("LA", "Missing", meshes));
}

TEST_F(BakeCacheTest, TruncatedFileKeepsCompleteGroupsAndNextAppendCutsTheTail)
{
    const auto a = Triangle("A", true, false, false);
    VertexBakeConfig::InfoList one{a};
    size_t firstGroupEnd = 0;
    {
        auto config = MakeConfig();
        config->Load("LA");
        config->AddMeshes("LA", "First", &one, {a.ToMesh(true)});
        // Taken before anything is saved: the end position already moves on when a group is added.
        firstGroupEnd = static_cast<size_t>(config->endOfCache());
        config->AddMeshes("LA", "Second", &one, {a.ToMesh(true)});
        config->Save();
    }
    const auto full = ReadAll(FilePath("LA"));
    // Five bytes are the four-byte check and the last byte of vertex data, so the second group can
    // no longer be read as a whole.
    std::filesystem::resize_file(FilePath("LA"), full.size() - 5); // the last record loses its end
    auto config = MakeConfig();
    config->Load("LA");
    VertexBakeConfig::MeshList* meshes = nullptr;
    EXPECT_TRUE(config->TryGetMeshes("", "First", meshes));
    EXPECT_FALSE(config->TryGetMeshes("", "Second", meshes));
    EXPECT_EQ(config->endOfCache(), static_cast<int64_t>(firstGroupEnd));
    // The append starts at the end of the first group, so what is left of the second is cut off
    // and does not stay between the two good groups.
    config->AddMeshes("LA", "Third", &one, {a.ToMesh(true)});
    config->Save();
    const auto now = ReadAll(FilePath("LA"));
    BinaryWriter third;
    third.WriteString("Third");
    third.WriteByte(1);
    a.Write(third);
    ASSERT_EQ(now.size(), firstGroupEnd + third.Position());
    EXPECT_TRUE(std::equal(full.begin(), full.begin() + static_cast<long>(firstGroupEnd), now.begin()));
    EXPECT_TRUE(std::equal(third.Bytes().begin(), third.Bytes().end(), now.begin() + static_cast<long>(firstGroupEnd)));
}

TEST_F(BakeCacheTest, DuplicateKeysFirstWinsAndOldFormatStops)
{
    const auto a = Triangle("A", true, false, false);
    const auto b = Triangle("B", true, false, false);
    // Three groups: two under the same key, told apart by the mesh names A and B, then one that
    // holds nothing but the old marker.
    BinaryWriter file;
    file.WriteString("Key");
    file.WriteByte(1);
    a.Write(file);
    file.WriteString("Key");
    file.WriteByte(1);
    b.Write(file);
    file.WriteString("Old");
    file.WriteByte(1);
    file.WriteUInt32(VertexFilteredMeshInfo::OLD_RECORD_MARKER);
    VertexBakeConfig config;
    config.Load("X");
    // The result is false because of the old record, yet the groups read before it stay available.
    EXPECT_FALSE(config.LoadAllMeshes(file.Bytes()));
    VertexBakeConfig::MeshList* meshes = nullptr;
    ASSERT_TRUE(config.TryGetMeshes("", "Key", meshes));
    EXPECT_EQ((*meshes)[0]->name, "A");
    EXPECT_FALSE(config.TryGetMeshes("", "Old", meshes));
}

TEST_F(BakeCacheTest, MoreThan255EntriesAreRefusedNotWrapped)
{
    auto config = MakeConfig();
    config->Load("LA");
    // The count is stored in one byte, where 256 would wrap to 0 and read back as an empty group.
    VertexBakeConfig::InfoList many(256);
    config->AddMeshes("LA", "Huge", &many, VertexBakeConfig::MeshList(256));
    config->Save();
    EXPECT_EQ(config->endOfCache(), 0);
    std::error_code ec;
    // Both a missing file and an empty one count as nothing written. The existence test has to
    // come first, since this form of file_size throws for a missing file.
    EXPECT_TRUE(!std::filesystem::exists(FilePath("LA"), ec) || std::filesystem::file_size(FilePath("LA")) == 0);
    // Still usable in memory.
    VertexBakeConfig::MeshList* meshes = nullptr;
    EXPECT_TRUE(config->TryGetMeshes("", "Huge", meshes));
}

TEST_F(BakeCacheTest, StashedThemeComesBackWithoutReadingAndAppendsNothing)
{
    const auto a = Triangle("A", true, false, false);
    VertexBakeConfig::InfoList one{a};
    auto config = MakeConfig();
    config->Load("LA");
    config->AddMeshes("LA", "First", &one, {a.ToMesh(true)});
    // Changing the theme puts the meshes of the previous one aside in memory.
    config->Load("Zombies");
    EXPECT_TRUE(config->HasStash("LA"));
    EXPECT_EQ(*config->GetCurrentTheme(), "Zombies");
    const auto before = ReadAll(FilePath("LA"));
    // With the file gone, the meshes can only come from the stash.
    std::filesystem::remove(FilePath("LA"));
    config->Load("LA");
    // -1 marks a theme brought back from the stash: there is no append position, so the group
    // added below stays in memory and Save() creates no file.
    EXPECT_EQ(config->endOfCache(), -1);
    VertexBakeConfig::MeshList* meshes = nullptr;
    EXPECT_TRUE(config->TryGetMeshes("", "First", meshes));
    config->AddMeshes("LA", "Second", &one, {a.ToMesh(true)});
    config->Save();
    EXPECT_FALSE(std::filesystem::exists(FilePath("LA")));
    EXPECT_TRUE(config->TryGetMeshes("", "Second", meshes));
    // The argument names the theme to keep: LA stays current and the stash of Zombies is dropped.
    // With no name, as below, nothing stays current.
    config->Unload(std::string("LA"));
    EXPECT_EQ(*config->GetCurrentTheme(), "LA");
    EXPECT_FALSE(config->HasStash("Zombies"));
    config->Unload(std::nullopt);
    EXPECT_FALSE(config->GetCurrentTheme());
}

TEST_F(BakeCacheTest, NewVersionCleansOtherVersionsAndLooseFiles)
{
    const auto folder = engine::AppFolders::Cache() / "SectionBake";
    std::filesystem::create_directories(folder / "6a");
    std::filesystem::create_directories(folder / "7a");
    std::ofstream(folder / "6a" / "LA.vfm") << "x";
    std::ofstream(folder / "loose.txt") << "x";
    // The constructor itself does the cleaning. Anything beside the folder of its own version
    // goes, whether folder or file.
    FileCache cache("SectionBake", "7a");
    EXPECT_FALSE(std::filesystem::exists(folder / "6a"));
    EXPECT_FALSE(std::filesystem::exists(folder / "loose.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder / "7a"));
    EXPECT_EQ(cache.GetPath(), folder / "7a");
}

// A cache entry replaced by a folder once stopped the bake (and the run
// with it): the entry is cleared and rebuilt, as a cache should be.
TEST_F(BakeCacheTest, AnEntryThatIsNotAFileIsClearedAndRebuilt)
{
    FileCache cache("SectionBake", "7a");
    std::filesystem::create_directories(cache.GetPath() / "LA.vfm" / "inside");
    // The callback would accept any bytes, so the false result comes from the entry being a
    // folder. It is removed along with its contents.
    EXPECT_FALSE(cache.Load("LA.vfm", [](const std::vector<uint8_t>&) { return true; }));
    EXPECT_FALSE(std::filesystem::exists(cache.GetPath() / "LA.vfm"));
    std::filesystem::create_directories(cache.GetPath() / "LA.vfm" / "inside");
    auto stream = cache.OpenWrite("LA.vfm");
    ASSERT_NE(stream, nullptr);
    *stream << "rebuilt";
    // Destroying the stream closes the file, so the text is written out before the check.
    stream.reset();
    EXPECT_TRUE(std::filesystem::is_regular_file(cache.GetPath() / "LA.vfm"));
    std::filesystem::remove(cache.GetPath() / "NY.vfm");
    std::filesystem::create_directories(cache.GetPath() / "NY.vfm" / "x");
    cache.Store("NY.vfm", {1, 2, 3});
    std::vector<uint8_t> back;
    // The callback receives the bytes of the file and its return value says whether they were
    // usable; here it copies them out for the comparison.
    EXPECT_TRUE(cache.Load("NY.vfm", [&](const std::vector<uint8_t>& b) {
        back = b;
        return true;
    }));
    EXPECT_EQ(back, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(BakeCacheTest, PathLikeOrEmptyNamesAreRefusedBeforeAnyDelete)
{
    const auto cacheRoot = engine::AppFolders::Cache();
    // Neighbours of the cache folders. A constructor that took "." or ".." for its folder would
    // clean around the wrong place, and these two would be lost.
    std::ofstream(cacheRoot / "keep.txt") << "x";
    std::filesystem::create_directories(cacheRoot / "other");
    for (const char* bad : {"", ".", "..", "a/b", "../x", "a\\b"}) {
        FileCache cache(bad, "1a");
        EXPECT_FALSE(cache.usable()) << bad;
        EXPECT_EQ(cache.OpenWrite("LA.vfm"), nullptr);
    }
    FileCache noVersionBadName("", "");
    EXPECT_TRUE(std::filesystem::exists(cacheRoot / "keep.txt"));
    EXPECT_TRUE(std::filesystem::exists(cacheRoot / "other"));
    // A theme name that is a path writes nothing either.
    auto config = MakeConfig();
    // Joined to the version folder, this name would give SectionBake/3a/../escape.vfm, which is
    // the path checked at the end.
    config->Load("../escape");
    VertexBakeConfig::InfoList one{Triangle("A", true, false, false)};
    config->AddMeshes("", "K", &one, {});
    config->Save();
    EXPECT_FALSE(std::filesystem::exists(engine::AppFolders::Cache() / "SectionBake" / "escape.vfm"));
}

TEST_F(BakeCacheTest, BakeSourceLookup)
{
    VertexBakeConfig config;
    config.name = "PropBake";
    config.bakeGroups.resize(2);
    config.bakeGroups[0].sources.push_back({.material = "Street"});
    config.bakeGroups[1].sources.push_back({.material = "Glass"});
    config.bakeGroups[1].sources.push_back({.material = "Metal"});
    config.bakeGroups[1].target.outputNormals = true;
    config.Enable();
    int g = 0, s = 0;
    config.GetBakeSource("Metal", g, s);
    EXPECT_EQ(g, 1);
    EXPECT_EQ(s, 1);
    // g and s still hold 1 from the lookup before, so this also shows that a miss overwrites both
    // with -1.
    config.GetBakeSource("Wood", g, s);
    EXPECT_EQ(g, -1);
    EXPECT_EQ(s, -1);
    // Only normals were switched on above; colours are part of the output without being asked for.
    EXPECT_EQ(config.bakeGroups[1].GetOutputChannels(), VertexChannels::Colors | VertexChannels::Normals);
    EXPECT_EQ(config.cache(), nullptr); // no cache version: memory only
}

} // namespace
} // namespace korvan
