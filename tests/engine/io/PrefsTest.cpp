#include <cerrno>
#include <fstream>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/Prefs.h"

using namespace engine;

namespace {

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = folder.path() / "prefs.json";
        Prefs::SetFilePath(file);
        Log::SetSink([this](Log::Level, std::string_view m) { logged.emplace_back(m); });
    }
    void TearDown() override
    {
        Prefs::SetFilePath(folder.path() / "unused.json");
        Log::SetSink(nullptr);
    }

    // A new process opening the same file.
    void Reopen() { Prefs::SetFilePath(file); }

    std::string Read(const std::filesystem::path& p)
    {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    enginetest::TempFolder folder;
    std::filesystem::path file;
    std::vector<std::string> logged;
};

TEST_F(PrefsTest, ValuesSurviveAReopenWithTheirTypes)
{
    EXPECT_EQ(Prefs::GetInt("QualitySetting", 4), 4) << "defaults for missing keys";
    Prefs::SetInt("QualitySetting", 2);
    Prefs::SetFloat("volume", 0.1f);
    Prefs::SetString("player-age-for-ads", "17");
    Prefs::SetInt("sound_off", 1);
    Prefs::DeleteKey("sound_off");
    ASSERT_TRUE(Prefs::Save());

    Reopen();
    EXPECT_EQ(Prefs::GetInt("QualitySetting"), 2);
    EXPECT_EQ(Prefs::GetFloat("volume"), 0.1f) << "floats round-trip exactly";
    EXPECT_EQ(Prefs::GetString("player-age-for-ads"), "17");
    EXPECT_FALSE(Prefs::HasKey("sound_off"));
    // A getter of another type than the stored one gives its default.
    EXPECT_EQ(Prefs::GetInt("player-age-for-ads", -1), -1);
    EXPECT_EQ(Prefs::GetString("QualitySetting", "x"), "x");

    // Unsaved changes are lost on reopen.
    Prefs::SetInt("QualitySetting", 0);
    Reopen();
    EXPECT_EQ(Prefs::GetInt("QualitySetting"), 2);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "prefs.json.tmp"));
}

TEST_F(PrefsTest, ACrashBetweenTheTemporaryWriteAndTheRenameLosesNothingSaved)
{
    Prefs::SetInt("ThemeIndex", 3);
    ASSERT_TRUE(Prefs::Save());
    const std::string saved = Read(file);

    // The crash: a new save got as far as its temporary file (complete or
    // cut short), but the rename never happened.
    for (const std::string& tmp : {std::string(R"({"version":1,"values":{"ThemeIndex":{"int":5}}})"),
                                   std::string(R"({"version":1,"values":{"Theme)")}) {
        std::ofstream(folder.path() / "prefs.json.tmp") << tmp;
        Reopen();
        EXPECT_EQ(Prefs::GetInt("ThemeIndex"), 3) << "the last completed save is the one read";
        EXPECT_EQ(Read(file), saved);
    }
    // The next save replaces the stale temporary file.
    Prefs::SetInt("ThemeIndex", 6);
    ASSERT_TRUE(Prefs::Save());
    Reopen();
    EXPECT_EQ(Prefs::GetInt("ThemeIndex"), 6);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "prefs.json.tmp"));
}

TEST_F(PrefsTest, DamagedOrMissingMainFileFallsBackToTheTemporaryOrDefaults)
{
    // First save ever crashed before its rename: only the temporary exists.
    std::ofstream(folder.path() / "prefs.json.tmp") << R"({"version":1,"values":{"HeadStartPowerup":{"int":1}}})";
    Reopen();
    EXPECT_EQ(Prefs::GetInt("HeadStartPowerup"), 1);

    // A damaged main file with no temporary gives defaults and a warning.
    std::filesystem::remove(folder.path() / "prefs.json.tmp");
    std::ofstream(file) << "{not json";
    Reopen();
    EXPECT_EQ(Prefs::GetInt("HeadStartPowerup", 7), 7);
    EXPECT_FALSE(logged.empty());
    Prefs::SetInt("HeadStartPowerup", 2);
    ASSERT_TRUE(Prefs::Save());
    Reopen();
    EXPECT_EQ(Prefs::GetInt("HeadStartPowerup"), 2);
}

TEST_F(PrefsTest, AFailedWriteKeepsThePreviousFile)
{
    Prefs::SetInt("a", 1);
    ASSERT_TRUE(Prefs::Save());
    // A full disk: the temporary file cannot be written, and the previous
    // file is not replaced by a short one.
    AtomicFile::FailWritesForTesting(ENOSPC);
    Prefs::SetInt("a", 2);
    EXPECT_FALSE(Prefs::Save());
    AtomicFile::FailWritesForTesting(0);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "prefs.json.tmp"));
    Reopen();
    EXPECT_EQ(Prefs::GetInt("a"), 1);

    // A folder where the temporary file goes is moved aside, and the save goes on.
    std::filesystem::create_directories(folder.path() / "prefs.json.tmp" / "x");
    Prefs::SetInt("a", 3);
    EXPECT_TRUE(Prefs::Save());
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "prefs.json.tmp.bad" / "x"));
    Reopen();
    EXPECT_EQ(Prefs::GetInt("a"), 3);
}

// Stored values beyond their type's range were read wrapped (ints) or as
// infinity (floats, then saved as null and lost): they are damage for that
// entry alone, the default stands, and the file keeps them as they were.
TEST_F(PrefsTest, StoredValuesOutOfRangeKeepTheDefaultAndAreNotRewritten)
{
    std::ofstream(file) << R"({"version":1,"values":{"big":{"int":4294967297},"neg":{"int":-2147483649},)"
                        << R"("huge":{"float":1e300},"ok":{"int":7},"edge":{"int":-2147483648}}})";
    Reopen();
    EXPECT_EQ(Prefs::GetInt("big", 5), 5);
    EXPECT_EQ(Prefs::GetInt("neg", 5), 5);
    EXPECT_EQ(Prefs::GetFloat("huge", 0.25f), 0.25f);
    EXPECT_EQ(Prefs::GetInt("ok"), 7);
    EXPECT_EQ(Prefs::GetInt("edge"), std::numeric_limits<int>::min());
    ASSERT_EQ(logged.size(), 1u);
    for (const char* key : {"big", "neg", "huge"})
        EXPECT_NE(logged[0].find(std::string("\"") + key + "\""), std::string::npos) << logged[0];

    // A save for another reason writes them back unaltered.
    Prefs::SetInt("ok", 8);
    ASSERT_TRUE(Prefs::Save());
    const std::string text = Read(file);
    EXPECT_NE(text.find("4294967297"), std::string::npos) << text;
    EXPECT_NE(text.find("-2147483649"), std::string::npos) << text;
    EXPECT_NE(text.find("1e+300"), std::string::npos) << text;
    EXPECT_EQ(text.find("null"), std::string::npos) << text;
    // Until the game sets the key itself.
    Prefs::SetInt("big", 1);
    ASSERT_TRUE(Prefs::Save());
    Reopen();
    EXPECT_EQ(Prefs::GetInt("big"), 1);
    EXPECT_EQ(Prefs::GetInt("ok"), 8);
}

TEST_F(PrefsTest, ANonFiniteFloatOrABadEntryCostsNoOtherSetting)
{
    Prefs::SetInt("QualitySetting", 3);
    Prefs::SetFloat("volume", 0.5f);
    Prefs::SetFloat("volume", std::numeric_limits<float>::quiet_NaN());
    Prefs::SetFloat("pitch", std::numeric_limits<float>::infinity());
    EXPECT_EQ(Prefs::GetFloat("volume"), 0.5f) << "a non-finite value is refused";
    EXPECT_FALSE(Prefs::HasKey("pitch"));
    EXPECT_FALSE(logged.empty());
    ASSERT_TRUE(Prefs::Save());
    Reopen();
    EXPECT_EQ(Prefs::GetInt("QualitySetting"), 3);
    EXPECT_EQ(Prefs::GetFloat("volume"), 0.5f);

    // An entry this version cannot read is left out; the others stay.
    std::ofstream(file) << R"({"version":1,"values":{"a":{"int":1},"b":{"float":null},"c":{"bool":true},)"
                        << R"("d":{"string":"x"}}})";
    Reopen();
    EXPECT_EQ(Prefs::GetInt("a"), 1);
    EXPECT_EQ(Prefs::GetString("d"), "x");
    EXPECT_FALSE(Prefs::HasKey("b"));
    EXPECT_FALSE(Prefs::HasKey("c"));
}

} // namespace
