/*
 * Checks loading of assets by slash-separated paths without extension below a content root, and
 * the dropping of cached assets nobody holds. The fixture builds a small folder tree in the temp
 * directory, points the process-wide root at it and puts the former root back afterwards. The
 * tests then read files through the static calls, try paths and a symlink that lead outside, and
 * compare what survives an unload.
 */
#include "engine/io/Resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "engine/io/JsonAssetCache.h"
#include "engine/render/Texture.h"

namespace fs = std::filesystem;
using engine::Resources;

namespace {

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep tests that run at the same time out of each other's
        // folder.
        root_ = fs::temp_directory_path() / ("korvan-res-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "Data" / "Sub");
        Write(root_ / "ResourceRoot", "Korvan");
        Write(root_ / "Data" / "set.json", R"({"b": 1, "a": 2})");
        Write(root_ / "Data" / "notes.txt", "hello");
        Write(root_ / "Data" / "bad.json", "{");
        Write(root_ / "Data" / "Sub" / "deep.txt", "x");
        // Lies beside the root, so a path that climbs out would find a real file. Without it, a
        // refusal would look the same as a missing file.
        Write(root_.parent_path() / "outside.txt", "secret");
        // Read before the root is replaced, or TearDown would have nothing to restore.
        previous_ = Resources::ContentRoot();
        Resources::SetContentRoot(root_);
    }
    void TearDown() override
    {
        Resources::SetContentRoot(previous_);
        fs::remove_all(root_);
    }
    static void Write(const fs::path& p, const std::string& text)
    {
        std::ofstream(p, std::ios::binary) << text;
    }
    fs::path root_, previous_;
};

} // namespace

TEST_F(ResourcesTest, LoadsByPathWithoutExtension)
{
    EXPECT_EQ(Resources::LoadText("ResourceRoot").value_or(""), "Korvan");
    EXPECT_EQ(Resources::LoadText("Data/notes").value_or(""), "hello");
    // The file lists "b" before "a", so a parser that sorts its keys would put "a" first.
    auto json = Resources::LoadJson("Data/set");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->begin().key(), "b"); // order of the file is kept
    auto bytes = Resources::LoadBytes("Data/notes");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 5u);
}

TEST_F(ResourcesTest, BadJsonAndMissingFilesAreReported)
{
    std::string error;
    EXPECT_FALSE(Resources::LoadJson("Data/bad", &error));
    EXPECT_NE(error.find("bad JSON"), std::string::npos);
    // The string still holds the first message here, so this failure has to write its own text.
    EXPECT_FALSE(Resources::LoadJson("Data/none", &error));
    EXPECT_NE(error.find("not found"), std::string::npos);
}

TEST_F(ResourcesTest, RefusesPathsThatLeaveTheRoot)
{
    const char* refused[] = {"../outside", "Data/../../outside", "/etc/passwd", "Data\\notes", "", "Data//notes",
                             "./Data/notes", "C:/x"};
    for (const char* p : refused) {
        EXPECT_FALSE(Resources::IsValidPath(p)) << p;
        EXPECT_FALSE(Resources::LoadText(p)) << p;
    }
    // Twelve characters long. Code that stopped at the NUL would see "Data/notes", which exists,
    // and load it.
    std::string withNul = std::string("Data/notes") + '\0' + "x";
    EXPECT_FALSE(Resources::LoadText(withNul));
}

TEST_F(ResourcesTest, SymlinkOutOfTheRootIsRefused)
{
    // "Data/link" is well formed as text, so the refusal has to come from where the link leads.
    fs::create_symlink(root_.parent_path() / "outside.txt", root_ / "Data" / "link.txt");
    EXPECT_FALSE(Resources::LoadText("Data/link"));
}

TEST_F(ResourcesTest, ListsAFolder)
{
    auto list = Resources::ListFolder("Data");
    // Extensions are dropped, the order is fixed, and neither the folder Sub nor its deep.txt
    // appears.
    std::vector<std::string> expected = {"Data/bad", "Data/notes", "Data/set"};
    EXPECT_EQ(list, expected);
    EXPECT_TRUE(Resources::ListFolder("Nowhere").empty());
    EXPECT_TRUE(Resources::ListFolder("..").empty());
}

namespace {

// A data asset of the shape the caches take: its file's "v".
struct NoteAsset {
    std::string name, resourcePath;
    int v = 0;
    static std::shared_ptr<NoteAsset> FromJson(const nlohmann::ordered_json& j, std::string*)
    {
        auto a = std::make_shared<NoteAsset>();
        a->v = j.value("v", 0);
        return a;
    }
};

} // namespace

// Unloading drops what only the caches hold: a held asset stays the one
// shared (its file read once), an unheld one is read afresh by the next load.
TEST_F(ResourcesTest, UnloadingUnusedAssetsKeepsHeldOnesAndReloadsTheRest)
{
    Write(root_ / "Data" / "held.json", R"({"v": 1})");
    Write(root_ / "Data" / "loose.json", R"({"v": 1})");
    engine::JsonAssetCache<NoteAsset> cache;
    std::shared_ptr<const NoteAsset> held = cache.Load("Data/held", nullptr);
    // The weak pointer does not count as a holder, so the cache alone keeps this asset alive.
    std::weak_ptr<const NoteAsset> loose = cache.Load("Data/loose", nullptr);
    ASSERT_TRUE(held);
    ASSERT_FALSE(loose.expired()) << "the cache keeps what it loaded";
    std::weak_ptr<engine::Texture> missing = engine::Texture::Load("Data/nothing");
    ASSERT_FALSE(missing.expired());

    // New contents on disk tell a shared object (still 1) from a fresh read (2).
    Write(root_ / "Data" / "held.json", R"({"v": 2})");
    Write(root_ / "Data" / "loose.json", R"({"v": 2})");
    // The loose note and the missing texture make two; other unheld assets in the process may add
    // to the count.
    EXPECT_GE(Resources::UnloadUnusedAssets(), 2u);
    EXPECT_TRUE(loose.expired());
    EXPECT_TRUE(missing.expired()) << "the texture cache takes part";
    EXPECT_EQ(cache.Load("Data/held", nullptr), held);
    EXPECT_EQ(held->v, 1);
    EXPECT_EQ(cache.Load("Data/loose", nullptr)->v, 2);
    // A cache gone from the process takes no further part.
    engine::JsonAssetCache<NoteAsset>* gone = new engine::JsonAssetCache<NoteAsset>();
    ASSERT_TRUE(gone->Load("Data/loose", nullptr));
    delete gone;
    // If the deleted cache were still enlisted, this call would reach into freed memory.
    Resources::UnloadUnusedAssets();
    EXPECT_EQ(cache.Load("Data/held", nullptr), held);
}
