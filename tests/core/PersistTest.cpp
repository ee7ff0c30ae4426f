#include "core/Persist.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "core/Global.h"
#include "engine/io/AppFolders.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/base/ThreadPool.h"

namespace fs = std::filesystem;
using korvan::Persist;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(std::string_view s)
{
    return {s.begin(), s.end()};
}

Bytes FileBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void PutFile(const fs::path& p, const Bytes& bytes)
{
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}

Persist::SaveDataHandler Writes(std::string text)
{
    return [text = std::move(text)](std::ostream& out) { out << text; };
}

// A reader that accepts content beginning with "ok:" and keeps it.
Persist::LoadDataHandler Reads(std::string& into)
{
    return [&into](std::istream& in) {
        std::string s(std::istreambuf_iterator<char>(in), {});
        if (s.rfind("ok:", 0) != 0)
            return false;
        into = s;
        return true;
    };
}

class PersistTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("korvan-persist-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        engine::AppFolders::SetBase(dir_ / "app");
        ::unsetenv(Persist::KEY_ENVIRONMENT_VARIABLE);
        Persist::ResetCryptoKey();
        dat_ = dir_ / "savegame.dat";
        tmp_ = dir_ / "savegame.tmp";
        old_ = dir_ / "savegame.old";
    }
    void TearDown() override
    {
        Persist::Flush();
        ::unsetenv(Persist::KEY_ENVIRONMENT_VARIABLE);
        Persist::ResetCryptoKey();
        engine::AppFolders::ResetBase();
        fs::remove_all(dir_);
    }

    bool Save(const std::string& text, bool encrypted = true)
    {
        return Persist::SaveDataWithBackupSync(dat_, tmp_, old_, Writes(text), encrypted);
    }
    bool Load(std::string& into, bool encrypted = true)
    {
        return Persist::LoadDataOrBackup(dat_, tmp_, old_, Reads(into), encrypted);
    }
    std::string Content(const fs::path& p, bool encrypted = true)
    {
        auto bytes = Persist::ReadAllBytes(p, encrypted);
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<unreadable>";
    }

    fs::path dir_, dat_, tmp_, old_;
};

TEST_F(PersistTest, EncryptedContainerIsIvThenAesCbcWithPkcs7)
{
    Bytes content(32, 0x41);
    ASSERT_TRUE(Persist::WriteAllBytes(dat_, content, true));
    ASSERT_TRUE(Persist::WriteAllBytes(tmp_, content, true));
    Bytes a = FileBytes(dat_), b = FileBytes(tmp_);
    ASSERT_EQ(a.size(), 16u + 48u); // a full padding block follows 32 bytes
    EXPECT_NE(Bytes(a.begin(), a.begin() + 16), Bytes(b.begin(), b.begin() + 16));
    EXPECT_NE(Bytes(a.begin() + 16, a.end()), Bytes(b.begin() + 16, b.end()));
    EXPECT_EQ(Persist::ReadAllBytes(dat_, true), content);
    EXPECT_EQ(Persist::ReadAllBytes(tmp_, true), content);

    // Decrypting the file independently with the key gives the content.
    auto key = Persist::GetCryptoKey();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ASSERT_EQ(EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), a.data()), 1);
    Bytes plain(a.size());
    int n1 = 0, n2 = 0;
    ASSERT_EQ(EVP_DecryptUpdate(ctx, plain.data(), &n1, a.data() + 16, static_cast<int>(a.size() - 16)), 1);
    ASSERT_EQ(EVP_DecryptFinal_ex(ctx, plain.data() + n1, &n2), 1);
    EVP_CIPHER_CTX_free(ctx);
    plain.resize(static_cast<size_t>(n1 + n2));
    EXPECT_EQ(plain, content);

    auto inMemory = Persist::EncryptBytes(content);
    ASSERT_TRUE(inMemory.has_value());
    EXPECT_EQ(inMemory->size(), 64u);
    EXPECT_EQ(Persist::DecryptBytes(*inMemory), content);
    EXPECT_EQ(Persist::EncryptBytes({})->size(), 32u);
}

TEST_F(PersistTest, ShippedKeyReadsFilesWrittenByEarlierBuilds)
{
    // A file written under the shipped key with a fixed vector. If this
    // fails, every player's save would become unreadable.
    const Bytes fixture = {
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
        0x08, 0xCF, 0x33, 0xE2, 0x40, 0x1E, 0x5A, 0x78, 0xCB, 0x51, 0x99, 0x24, 0x9D, 0xA6, 0xE5, 0xE9,
        0xAA, 0xD7, 0xB3, 0x64, 0xFB, 0xFA, 0x18, 0x70, 0x2C, 0x17, 0xA0, 0xEA, 0x08, 0x32, 0xCF, 0x6B,
    };
    EXPECT_EQ(Persist::DecryptBytes(fixture), ToBytes("Korvan save fixture v1"));
    EXPECT_EQ(Persist::GetCryptoKey(), Persist::GetCryptoKey());
}

TEST_F(PersistTest, KeyCanBeConfiguredOutsideTheBuild)
{
    const Persist::Key shipped = Persist::GetCryptoKey();
    Persist::Key other{};
    other.fill(0x11);
    std::string hex(64, '1');

    ::setenv(Persist::KEY_ENVIRONMENT_VARIABLE, hex.c_str(), 1);
    Persist::ResetCryptoKey();
    EXPECT_EQ(Persist::GetCryptoKey(), other);

    ::setenv(Persist::KEY_ENVIRONMENT_VARIABLE, "not a key", 1);
    Persist::ResetCryptoKey();
    EXPECT_EQ(Persist::GetCryptoKey(), shipped);

    ::unsetenv(Persist::KEY_ENVIRONMENT_VARIABLE);
    std::ofstream(engine::AppFolders::Data() / Persist::KEY_FILE_NAME) << std::string(64, 'a') << "\n";
    Persist::ResetCryptoKey();
    Persist::Key fromFile{};
    fromFile.fill(0xAA);
    EXPECT_EQ(Persist::GetCryptoKey(), fromFile);

    // Files written under one key are unreadable under another.
    ASSERT_TRUE(Persist::WriteAllText(dat_, "ok:secret", true));
    Persist::SetCryptoKey(other);
    EXPECT_FALSE(Persist::ReadAllText(dat_, true).has_value());
    std::string loaded;
    EXPECT_FALSE(Persist::LoadDataFromPath(dat_, Reads(loaded), true));
    Persist::SetCryptoKey(fromFile);
    EXPECT_EQ(Persist::ReadAllText(dat_, true), "ok:secret");
}

TEST_F(PersistTest, PlainAndEncryptedRoundTrips)
{
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        Bytes binary = {0, 1, 2, 255, 0, 10, 13};
        ASSERT_TRUE(Persist::WriteAllBytes(dat_, binary, encrypted));
        EXPECT_EQ(Persist::ReadAllBytes(dat_, encrypted), binary);
        if (!encrypted) {
            EXPECT_EQ(FileBytes(dat_), binary);
        }

        ASSERT_TRUE(Persist::WriteAllText(dat_, "ok:h\xC3\xA9llo", encrypted));
        EXPECT_EQ(Persist::ReadAllText(dat_, encrypted), "ok:h\xC3\xA9llo");

        ASSERT_TRUE(Persist::SaveDataToPath(dat_, Writes("ok:handler"), encrypted));
        std::string loaded;
        EXPECT_TRUE(Persist::LoadDataFromPath(dat_, Reads(loaded), encrypted));
        EXPECT_EQ(loaded, "ok:handler");

        Bytes container = FileBytes(dat_);
        loaded.clear();
        EXPECT_TRUE(Persist::LoadDataFromBytes(container, Reads(loaded), encrypted));
        EXPECT_EQ(loaded, "ok:handler");
        std::istringstream stream(std::string(container.begin(), container.end()));
        loaded.clear();
        EXPECT_TRUE(Persist::LoadDataFromStream(stream, Reads(loaded), encrypted));
        EXPECT_EQ(loaded, "ok:handler");

        // A handler that refuses, or throws, is a failed load.
        EXPECT_FALSE(Persist::LoadDataFromPath(dat_, [](std::istream&) { return false; }, encrypted));
        EXPECT_FALSE(Persist::LoadDataFromPath(
            dat_, [](std::istream&) -> bool { throw std::runtime_error("bad record"); }, encrypted));
    }
    EXPECT_FALSE(Persist::ReadAllBytes(dir_ / "missing", false).has_value());
    EXPECT_FALSE(Persist::ReadAllText(dir_ / "missing", true).has_value());
    EXPECT_FALSE(Persist::WriteAllBytes(dir_ / "no-such-folder" / "f", Bytes{1}, false));
}

TEST_F(PersistTest, DamagedContainersAreRefused)
{
    ASSERT_TRUE(Persist::WriteAllText(dat_, "ok:some content that spans blocks", true));
    const Bytes good = FileBytes(dat_);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes truncated(good.begin(), good.end() - 16), odd(good.begin(), good.end() - 1);
    const Case cases[] = {
        {"empty", {}},
        {"short vector", Bytes(good.begin(), good.begin() + 10)},
        {"vector only", Bytes(good.begin(), good.begin() + 16)},
        {"not whole blocks", odd},
        {"lost last block", truncated},
    };
    for (const auto& c : cases) {
        PutFile(dat_, c.bytes);
        bool called = false;
        EXPECT_FALSE(Persist::LoadDataFromPath(dat_, [&](std::istream&) { return called = true; }, true)) << c.name;
        EXPECT_FALSE(called) << c.name;
        EXPECT_FALSE(Persist::ReadAllBytes(dat_, true).has_value()) << c.name;
        EXPECT_FALSE(Persist::ReadAllText(dat_, true).has_value()) << c.name;
        EXPECT_FALSE(Persist::DecryptBytes(c.bytes).has_value()) << c.name;
    }
}

// A changed last byte turns the whole last block into noise: its padding is
// refused, except when the noise happens to end like padding (about one
// write in 256, with the write's fresh vector); the original never comes
// back either way.
TEST_F(PersistTest, AChangedLastByteNeverGivesTheContentBack)
{
    const std::string content = "ok:some content that spans blocks";
    int refused = 0;
    for (int write = 0; write < 16; ++write) {
        ASSERT_TRUE(Persist::WriteAllText(dat_, content, true));
        Bytes bytes = FileBytes(dat_);
        bytes.back() ^= 0x01;
        PutFile(dat_, bytes);
        const auto text = Persist::ReadAllText(dat_, true);
        EXPECT_NE(text.value_or(""), content);
        refused += text.has_value() ? 0 : 1;
    }
    EXPECT_GE(refused, 12) << "nearly every changed container is refused";
}

TEST_F(PersistTest, ReadAllTextHonoursByteOrderMarks)
{
    struct Case {
        Bytes bytes;
        std::string text;
    };
    const Case cases[] = {
        {{0xEF, 0xBB, 0xBF, 'h', 'i'}, "hi"},
        {{0xFF, 0xFE, 'h', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE}, "h\xC3\xA9\xF0\x9F\x98\x80"},
        {{0xFE, 0xFF, 0, 'h', 0, 'i'}, "hi"},
        {{0xFF, 0xFE, 0, 0, 'h', 0, 0, 0}, "h"},
        {{0, 0, 0xFE, 0xFF, 0, 0, 0, 'h'}, "h"},
        {{'a', 0xFF, 'b', 0xC3}, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"}, // invalid UTF-8 becomes U+FFFD
        {{0xED, 0xA0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // an encoded surrogate
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Persist::WriteAllBytes(dat_, c.bytes, false));
        EXPECT_EQ(Persist::ReadAllText(dat_, false), c.text);
    }
    ASSERT_TRUE(Persist::WriteAllText(dat_, "x", false));
    EXPECT_EQ(FileBytes(dat_), ToBytes("x")); // no byte-order mark written
}

TEST_F(PersistTest, SaveWithBackupRotatesTheCopies)
{
    ASSERT_TRUE(Save("ok:1"));
    EXPECT_TRUE(fs::exists(dat_));
    EXPECT_FALSE(fs::exists(tmp_));
    EXPECT_FALSE(fs::exists(old_)); // the first save makes no backup

    ASSERT_TRUE(Save("ok:2"));
    EXPECT_EQ(Content(dat_), "ok:2");
    EXPECT_EQ(Content(old_), "ok:1");
    ASSERT_TRUE(Save("ok:3"));
    EXPECT_EQ(Content(dat_), "ok:3");
    EXPECT_EQ(Content(old_), "ok:2");
    EXPECT_FALSE(fs::exists(tmp_));

    // A handler that fails leaves every file as it was, a stray temporary copy too.
    PutFile(tmp_, ToBytes("stray"));
    const Bytes dat = FileBytes(dat_), old = FileBytes(old_);
    EXPECT_FALSE(Persist::SaveDataWithBackupSync(dat_, tmp_, old_,
                                                 [](std::ostream&) { throw std::runtime_error("no"); }, true));
    EXPECT_FALSE(Persist::SaveDataWithBackup(dat_, tmp_, old_,
                                             [](std::ostream& out) { out.setstate(std::ios::badbit); }, true));
    Persist::Flush();
    EXPECT_EQ(FileBytes(dat_), dat);
    EXPECT_EQ(FileBytes(old_), old);
    EXPECT_EQ(FileBytes(tmp_), ToBytes("stray"));
}

// Something that is not a file where the temporary copy, the file or the
// backup belongs (a folder, even one with files in it) once stopped every
// save without a word: it is moved aside as "<name>.bad" and the save goes on.
TEST_F(PersistTest, ObstaclesInPlaceOfTheCopiesAreMovedAsideAndTheSaveGoesOn)
{
    for (const fs::path* obstacle : {&tmp_, &old_, &dat_}) {
        SCOPED_TRACE(obstacle->filename().string());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ASSERT_TRUE(Save("ok:1"));
        fs::remove_all(*obstacle);
        fs::create_directories(*obstacle / "in-the-way");
        EXPECT_TRUE(Save("ok:2"));
        EXPECT_EQ(Persist::LastWriteError(dat_), "");
        EXPECT_EQ(Content(dat_), "ok:2");
        EXPECT_TRUE(fs::exists(obstacle->string() + ".bad/in-the-way")) << "kept, not deleted";
        std::string loaded;
        EXPECT_TRUE(Load(loaded));
        EXPECT_EQ(loaded, "ok:2");
        // The next save finds the way clear.
        EXPECT_TRUE(Save("ok:3"));
        EXPECT_EQ(Content(dat_), "ok:3");
    }
}

TEST_F(PersistTest, AFailedSaveIsReportedAndLeavesTheCopiesAsTheyWere)
{
    ASSERT_TRUE(Save("ok:1"));
    ASSERT_TRUE(Save("ok:2"));
    // A temporary path in a missing folder: nothing is written or moved, and
    // the target's last write error says why.
    EXPECT_FALSE(Persist::SaveDataWithBackupSync(dat_, dir_ / "nope" / "x.tmp", old_, Writes("ok:3"), true));
    EXPECT_NE(Persist::LastWriteError(dat_).find("nope"), std::string::npos) << Persist::LastWriteError(dat_);
    EXPECT_EQ(Content(dat_), "ok:2");
    EXPECT_EQ(Content(old_), "ok:1");
    // A queued save that fails is reported once it ran.
    ASSERT_TRUE(Persist::SaveDataWithBackup(dat_, dir_ / "nope" / "x.tmp", old_, Writes("ok:4"), true));
    Persist::Flush();
    EXPECT_FALSE(Persist::LastWriteError(dat_).empty());
    // The next good save clears it.
    ASSERT_TRUE(Save("ok:5"));
    EXPECT_EQ(Persist::LastWriteError(dat_), "");
}

TEST_F(PersistTest, LoadFallsBackFromFileToTemporaryToBackup)
{
    const Bytes damaged = ToBytes("this is not an encrypted container at all");
    auto good = [&](const std::string& text) { return *Persist::EncryptBytes(ToBytes(text)); };

    // The file is good.
    PutFile(dat_, good("ok:dat"));
    PutFile(tmp_, good("ok:tmp"));
    std::string loaded;
    EXPECT_TRUE(Load(loaded));
    EXPECT_EQ(loaded, "ok:dat");
    EXPECT_TRUE(fs::exists(tmp_));

    // Damaged file, good temporary copy: promoted; the damaged file is set
    // aside, so the good backup stays the backup.
    PutFile(dat_, damaged);
    PutFile(old_, good("ok:older"));
    Persist::LoadReport report;
    EXPECT_TRUE(Persist::LoadDataOrBackup(dat_, tmp_, old_, Reads(loaded), true, &report));
    EXPECT_EQ(loaded, "ok:tmp");
    EXPECT_FALSE(fs::exists(tmp_));
    EXPECT_EQ(Content(dat_), "ok:tmp");
    EXPECT_EQ(Content(old_), "ok:older");
    EXPECT_EQ(FileBytes(dat_.string() + ".bad"), damaged);
    EXPECT_EQ(report.refused, std::vector<fs::path>{dat_});
    EXPECT_EQ(report.setAside, std::vector<fs::path>{dat_.string() + ".bad"});
    EXPECT_EQ(report.loadedFrom, tmp_);

    // No file, good temporary copy: moved in, no backup made.
    fs::remove(dat_);
    fs::remove(old_);
    PutFile(tmp_, good("ok:tmp2"));
    EXPECT_TRUE(Load(loaded));
    EXPECT_EQ(loaded, "ok:tmp2");
    EXPECT_EQ(Content(dat_), "ok:tmp2");
    EXPECT_FALSE(fs::exists(old_));

    // Only the backup is readable: loaded; the damaged file is set aside
    // (beside the one set aside before) so that the next save cannot make it
    // the backup; the backup itself is not copied back.
    PutFile(dat_, damaged);
    PutFile(tmp_, good("refused by the reader"));
    PutFile(old_, good("ok:old"));
    EXPECT_TRUE(Persist::LoadDataOrBackup(dat_, tmp_, old_, Reads(loaded), true, &report));
    EXPECT_EQ(loaded, "ok:old");
    EXPECT_FALSE(fs::exists(dat_));
    EXPECT_EQ(FileBytes(dat_.string() + ".bad1"), damaged);
    EXPECT_EQ(Content(tmp_), "refused by the reader");
    EXPECT_EQ(Content(old_), "ok:old");
    EXPECT_EQ(report.refused, (std::vector<fs::path>{dat_, tmp_}));
    EXPECT_EQ(report.loadedFrom, old_);
    ASSERT_TRUE(Save("ok:next"));
    EXPECT_EQ(Content(old_), "ok:old") << "the good backup survives the next save";

    // Nothing at all: false, and nothing is created.
    for (const auto& entry : fs::directory_iterator(dir_))
        if (entry.path().filename() != "app")
            fs::remove(entry.path());
    EXPECT_FALSE(Load(loaded));
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename(), "app") << "created " << entry.path();
}

TEST_F(PersistTest, AnInterruptedSaveLosesNothing)
{
    std::string loaded;
    ASSERT_TRUE(Save("ok:1"));
    ASSERT_TRUE(Save("ok:2"));

    // Stopped while writing the temporary copy: the last complete save loads.
    Bytes partial = *Persist::EncryptBytes(ToBytes("ok:3 with a longer body"));
    partial.resize(partial.size() - 20);
    PutFile(tmp_, partial);
    EXPECT_TRUE(Load(loaded));
    EXPECT_EQ(loaded, "ok:2");

    // Stopped after the temporary copy was complete, before any rename.
    ASSERT_TRUE(Persist::SaveDataToPath(tmp_, Writes("ok:3"), true));
    EXPECT_TRUE(Load(loaded));
    EXPECT_EQ(loaded, "ok:2");

    // Stopped between the two renames: the file has become the backup and
    // the temporary copy is complete; it is promoted.
    fs::rename(dat_, old_);
    EXPECT_TRUE(Load(loaded));
    EXPECT_EQ(loaded, "ok:3");
    EXPECT_EQ(Content(dat_), "ok:3");
    EXPECT_EQ(Content(old_), "ok:2");
    EXPECT_FALSE(fs::exists(tmp_));

    // The next save goes on from there.
    ASSERT_TRUE(Save("ok:4"));
    EXPECT_TRUE(Load(loaded));
    EXPECT_EQ(loaded, "ok:4");
}

TEST_F(PersistTest, OverlappingQueuedSavesEndWithTheLastContent)
{
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(Persist::SaveDataWithBackup(dat_, tmp_, old_, Writes("ok:" + std::to_string(i)), true));
    Persist::Flush();
    EXPECT_EQ(Content(dat_), "ok:199");
    EXPECT_FALSE(fs::exists(tmp_));

    // Several threads saving several targets, each target's last write winning.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            fs::path base = dir_ / ("target" + std::to_string(t));
            for (int i = 0; i < 50; ++i) {
                Bytes content = ToBytes("ok:" + std::to_string(t) + "-" + std::to_string(i));
                Persist::SaveDataWithBackup(base.string() + ".dat", base.string() + ".tmp", base.string() + ".old",
                                            content, t % 2 == 0);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    Persist::Flush();
    for (int t = 0; t < 4; ++t) {
        fs::path base = dir_ / ("target" + std::to_string(t));
        EXPECT_EQ(Content(base.string() + ".dat", t % 2 == 0), "ok:" + std::to_string(t) + "-49");
        EXPECT_FALSE(fs::exists(base.string() + ".tmp"));
    }
}

TEST_F(PersistTest, ADirectSaveSupersedesOlderQueuedOnes)
{
    // Keep the writer busy with another target so the queued save is still
    // waiting when the direct save of the same target runs.
    const fs::path other = dir_ / "busy";
    Persist::SaveDataWithBackup(other.string() + ".dat", other.string() + ".tmp", other.string() + ".old",
                                Writes("ok:" + std::string(4 << 20, 'b')), true);
    ASSERT_TRUE(Persist::SaveDataWithBackup(dat_, tmp_, old_, Writes("ok:queued-older"), true));
    ASSERT_TRUE(Save("ok:direct-newer"));
    Persist::Flush();
    EXPECT_EQ(Content(dat_), "ok:direct-newer");
}

TEST_F(PersistTest, QueuedSavesReachTheDiskWhenTheProcessExits)
{
    // The child process runs this test's set-up again under its own process
    // id, so the folder is handed over through the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!std::getenv("KORVAN_PERSIST_EXIT_DIR"))
        ::setenv("KORVAN_PERSIST_EXIT_DIR", dir_.c_str(), 1);
    const fs::path target = fs::path(std::getenv("KORVAN_PERSIST_EXIT_DIR")) / "exit";
    const std::string big(2 << 20, 'x');
    EXPECT_EXIT(
        {
            for (int i = 0; i < 5; ++i)
                Persist::SaveDataWithBackup(target.string() + ".dat", target.string() + ".tmp",
                                            target.string() + ".old", Writes("ok:" + big + std::to_string(i)), true);
            // This process's own test folder goes now, as its tear-down will not run.
            if (dir_ != target.parent_path())
                fs::remove_all(dir_);
            std::exit(0); // no Flush: the drain at exit must write them
        },
        ::testing::ExitedWithCode(0), "");
    ::unsetenv("KORVAN_PERSIST_EXIT_DIR");
    EXPECT_TRUE(Content(target.string() + ".dat") == "ok:" + big + "4");
    EXPECT_FALSE(fs::exists(target.string() + ".tmp"));
}

TEST_F(PersistTest, ByteRanges)
{
    Bytes hundred(100);
    for (size_t i = 0; i < hundred.size(); ++i)
        hundred[i] = static_cast<uint8_t>(i);
    PutFile(dat_, hundred);

    struct Case {
        int64_t offset, length;
        std::optional<Bytes> expected;
    };
    const Case cases[] = {
        {10, 0, Bytes(hundred.begin() + 10, hundred.end())},
        {90, 20, Bytes(hundred.begin() + 90, hundred.end())},
        {0, 5, Bytes(hundred.begin(), hundred.begin() + 5)},
        {100, 0, Bytes{}},
        {200, 5, std::nullopt},
        {-1, 5, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Persist::ReadByteRange(dat_, c.offset, c.length), c.expected) << c.offset << "," << c.length;
    EXPECT_FALSE(Persist::ReadByteRange(dir_ / "missing", 0, 0).has_value());
}

TEST_F(PersistTest, AShortByteRangeReadGivesTheBytesActuallyRead)
{
    // A kernel attribute file states a length of a whole page but holds a
    // few bytes, as a file that shrinks under the read would.
    const fs::path attribute = "/sys/devices/system/cpu/online";
    std::error_code ec;
    const auto stated = fs::file_size(attribute, ec);
    const Bytes held = FileBytes(attribute);
    if (ec || held.empty() || stated <= held.size())
        GTEST_SKIP() << "no file here states more bytes than it holds";
    EXPECT_EQ(Persist::ReadByteRange(attribute, 0, 0), held);
    EXPECT_EQ(Persist::ReadByteRange(attribute, 1, 0), Bytes(held.begin() + 1, held.end()));
}

// Background reads hand their result to the main thread through the global
// object's waiters.
class PersistAsyncTest : public PersistTest {
protected:
    void SetUp() override
    {
        PersistTest::SetUp();
        engine::Engine::Init();
        engine::GameObject::Create("Global")->AddComponent<korvan::Global>();
    }
    void TearDown() override
    {
        engine::Engine::Shutdown();
        PersistTest::TearDown();
    }
    // Lets the worker finish, then runs the frames in which the waiter is polled.
    static void Settle()
    {
        engine::ThreadPool::WaitIdle();
        engine::Engine::Step();
    }
};

TEST_F(PersistAsyncTest, WholeFileReadsCallBackInALaterFrame)
{
    ASSERT_TRUE(Persist::WriteAllText(dat_, "ok:async", true));
    std::vector<std::optional<std::string>> texts;
    std::vector<std::optional<Bytes>> bytes;
    engine::TaskHandle textTask =
        Persist::ReadAllTextAsync(dat_, [&](std::optional<std::string> t) { texts.push_back(std::move(t)); }, true);
    Persist::ReadAllBytesAsync(dir_ / "missing", [&](std::optional<Bytes> b) { bytes.push_back(std::move(b)); }, false);
    EXPECT_TRUE(textTask.IsRunning());
    engine::ThreadPool::WaitIdle();
    EXPECT_TRUE(texts.empty() && bytes.empty()); // never on the calling frame
    Settle();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "ok:async");
    ASSERT_EQ(bytes.size(), 1u);
    EXPECT_FALSE(bytes[0].has_value()); // a missing file calls back once, with none
    EXPECT_TRUE(textTask.IsDone());
    Settle();
    EXPECT_EQ(texts.size() + bytes.size(), 2u);
}

TEST_F(PersistAsyncTest, ByteRangesInTheBackground)
{
    Bytes hundred(100);
    for (size_t i = 0; i < hundred.size(); ++i)
        hundred[i] = static_cast<uint8_t>(i);
    PutFile(dat_, hundred);
    std::optional<Bytes> tail, cut, beyond = Bytes{1};
    int calls = 0;
    Persist::ReadByteRangeAsync(dat_, 10, 0, [&](std::optional<Bytes> b) { tail = std::move(b), ++calls; });
    Persist::ReadByteRangeAsync(dat_, 90, 20, [&](std::optional<Bytes> b) { cut = std::move(b), ++calls; });
    Persist::ReadByteRangeAsync(dat_, 200, 5, [&](std::optional<Bytes> b) { beyond = std::move(b), ++calls; });
    Settle();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(tail, Bytes(hundred.begin() + 10, hundred.end()));
    EXPECT_EQ(cut, Bytes(hundred.begin() + 90, hundred.end()));
    EXPECT_FALSE(beyond.has_value());
}

} // namespace
