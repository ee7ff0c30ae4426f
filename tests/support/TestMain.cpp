// The main of every test executable: each test process gets its own fresh
// app folders (data, cache, temporary) and the repository's content folder,
// so tests running side by side never share a save, a key file or a cache,
// and nothing is written to the user's real folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/io/AppFolders.h"
#include "engine/io/Resources.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    std::string pattern = (std::filesystem::temp_directory_path() / "korvan-test-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    if (!made) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::filesystem::path base(made);
    setenv("KORVAN_DATA_DIR", base.c_str(), 1);
    setenv("XDG_DATA_HOME", (base / "xdg-data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (base / "xdg-cache").c_str(), 1);
    engine::AppFolders::SetBase(base);
#ifdef KORVAN_TEST_CONTENT_DIR
    engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
#endif

    int result = RUN_ALL_TESTS();

    std::error_code ec;
    std::filesystem::remove_all(base, ec);
    return result;
}
