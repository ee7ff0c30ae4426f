#include "engine/io/Resources.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using engine::Resources;

namespace {

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("korvan-res-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "Data" / "Sub");
        Write(root_ / "ResourceRoot", "Korvan");
        Write(root_ / "Data" / "set.json", R"({"b": 1, "a": 2})");
        Write(root_ / "Data" / "notes.txt", "hello");
        Write(root_ / "Data" / "bad.json", "{");
        Write(root_ / "Data" / "Sub" / "deep.txt", "x");
        Write(root_.parent_path() / "outside.txt", "secret");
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
    std::string withNul = std::string("Data/notes") + '\0' + "x";
    EXPECT_FALSE(Resources::LoadText(withNul));
}

TEST_F(ResourcesTest, SymlinkOutOfTheRootIsRefused)
{
    fs::create_symlink(root_.parent_path() / "outside.txt", root_ / "Data" / "link.txt");
    EXPECT_FALSE(Resources::LoadText("Data/link"));
}

TEST_F(ResourcesTest, ListsAFolder)
{
    auto list = Resources::ListFolder("Data");
    std::vector<std::string> expected = {"Data/bad", "Data/notes", "Data/set"};
    EXPECT_EQ(list, expected);
    EXPECT_TRUE(Resources::ListFolder("Nowhere").empty());
    EXPECT_TRUE(Resources::ListFolder("..").empty());
}
