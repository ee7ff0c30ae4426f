// The file rules every rewritten file follows, the nesting cap of outside
// JSON and the one-game-per-folder lock.
#include <cerrno>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/DataFolderLock.h"
#include "engine/io/JsonLimits.h"

using namespace engine;

namespace {

// Reads the bytes unchanged; a file that cannot be opened gives an empty string, which then fails
// the comparison.
std::string Read(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Wraps a single 1 in the given number of levels: a depth of 2 gives [[1]], and with an object
// opener it nests objects instead.
std::string Nested(int depth, const char* open = "[", const char* close = "]")
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += open;
    s += "1";
    for (int i = 0; i < depth; ++i)
        s += close;
    return s;
}

TEST(AtomicFileTest, AFullDiskNeverReplacesTheFileWithAShortOne)
{
    enginetest::TempFolder folder;
    const auto file = folder.path() / "game-services.json";
    ASSERT_TRUE(AtomicFile::Write(file, std::string_view("{\"best\":1}")));
    // The failure stays switched on for later writes, so it has to be set back to 0 before
    // anything else saves.
    AtomicFile::FailWritesForTesting(ENOSPC);
    std::string error;
    EXPECT_FALSE(AtomicFile::Write(file, std::string_view("{\"best\":2}"), &error));
    AtomicFile::FailWritesForTesting(0);
    EXPECT_NE(error.find("No space"), std::string::npos) << error;
    EXPECT_EQ(Read(file), "{\"best\":1}");
    // The partly written temporary file must be gone too, not just the old content kept.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "game-services.json.tmp"));

    // A real device that is always full, written directly.
    if (std::filesystem::exists("/dev/full")) {
        // Calls the lower-level write directly, so that the device itself is written and its real
        // error has to be noticed without the test switch.
        EXPECT_FALSE(AtomicFile::WriteAndSync("/dev/full", std::span<const unsigned char>(
                                                               reinterpret_cast<const unsigned char*>("x"), 1)));
    }
}

TEST(AtomicFileTest, ObstaclesAreMovedAsideNeverOntoEarlierOnes)
{
    enginetest::TempFolder folder;
    const auto file = folder.path() / "settings";
    // Folders stand at both the temporary name and the final name. Each holds a differently named
    // subfolder, which shows afterwards which folder went where and that its contents survived.
    std::filesystem::create_directories(folder.path() / "settings.tmp" / "a");
    std::filesystem::create_directories(file / "b");
    ASSERT_TRUE(AtomicFile::Write(file, std::string_view("one")));
    EXPECT_EQ(Read(file), "one");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "settings.tmp.bad" / "a"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "settings.bad" / "b"));
    // The .bad name is taken from the first round, so this second obstacle must get a number, and
    // the earlier one must stay as it was.
    std::filesystem::create_directories(folder.path() / "settings.tmp" / "c");
    ASSERT_TRUE(AtomicFile::Write(file, std::string_view("two")));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "settings.tmp.bad1" / "c"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "settings.tmp.bad" / "a"));
    EXPECT_EQ(Read(file), "two");
}

// A document nested 20,000 deep overflowed the stack where it was copied:
// it is refused while it is parsed; ordinary nesting still reads.
TEST(JsonLimitsTest, DeepDocumentsAreRefusedWhileParsed)
{
    bool tooDeep = false;
    // A refused document comes back as a discarded value, not as an exception; the flag tells
    // excessive depth from other reasons.
    EXPECT_TRUE(JsonLimits::Parse(Nested(20000), JsonLimits::kMaxDepth, &tooDeep).is_discarded());
    EXPECT_TRUE(tooDeep);
    // Objects must be counted like arrays, and the other JSON type must keep the same default cap.
    const std::string deepObject = "{\"a\":" + Nested(20000, "{\"a\":", "}") + "}";
    EXPECT_TRUE(JsonLimits::Parse<nlohmann::ordered_json>(deepObject).is_discarded());

    // Exactly the cap is allowed and one level more is not. The flag is still true from the first
    // parse, so this also checks that a good parse clears it.
    auto atCap = JsonLimits::Parse(Nested(JsonLimits::kMaxDepth), JsonLimits::kMaxDepth, &tooDeep);
    EXPECT_FALSE(atCap.is_discarded());
    EXPECT_FALSE(tooDeep);
    EXPECT_TRUE(JsonLimits::Parse(Nested(JsonLimits::kMaxDepth + 1)).is_discarded());
    EXPECT_TRUE(JsonLimits::Parse("{\"a\": [1, 2").is_discarded());
    EXPECT_EQ(JsonLimits::Parse("{\"a\": [1, 2]}")["a"][1], 2);
}

// One game per data folder: a second process is told who holds it.
TEST(DataFolderLockTest, ASecondProcessIsRefusedUntilTheFirstEnds)
{
    enginetest::TempFolder folder;
    // Taking the lock twice from one process succeeds both times, so a repeated call is not
    // mistaken for a second game.
    ASSERT_EQ(DataFolderLock::Acquire(folder.path()), DataFolderLock::Result::Taken);
    EXPECT_EQ(DataFolderLock::Acquire(folder.path()), DataFolderLock::Result::Taken) << "again in the same process";
    auto inChild = [&] {
        const pid_t child = ::fork();
        // A real second process is needed, as the same process is never refused. The child leaves
        // with _exit, which skips destructors and so leaves the shared temporary folder for the
        // parent.
        if (child == 0) {
            // The child starts as a copy of its own: nothing held.
            DataFolderLock::Release();
            std::string message;
            const auto result = DataFolderLock::Acquire(folder.path(), &message);
            // The child's parent is the process holding the lock, so its id must appear in the
            // message. The exit code carries both answers: the result times two, plus one if the
            // id was named.
            const bool named = message.find(std::to_string(::getppid())) != std::string::npos;
            ::_exit(static_cast<int>(result) * 2 + (named ? 1 : 0));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that crashed gives -1, which matches none of the expected codes.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // The child released its inherited copy first, so this also shows that doing so does not free
    // the parent's lock.
    EXPECT_EQ(inChild(), static_cast<int>(DataFolderLock::Result::HeldByOther) * 2 + 1);
    DataFolderLock::Release();
    // Halving drops the bit for the named holder, which does not matter once the lock can be
    // taken.
    EXPECT_EQ(inChild() / 2, static_cast<int>(DataFolderLock::Result::Taken));

    // A folder that cannot hold the lock file.
    EXPECT_EQ(DataFolderLock::Acquire("/dev/null"), DataFolderLock::Result::Unavailable);
}

} // namespace
