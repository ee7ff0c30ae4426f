// The attribution and crash-report wrappers: the attribution SDK's start
// from the deployment's settings and its events, the crash reporter's
// hold-back of log lines and keys until one frame has passed.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/io/AppFolders.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "online/ZindleAttribution.h"
#include "online/ZindleCrashReports.h"
#include "platform/ApplicationInfo.h"
#include "platform/AttributionSdk.h"
#include "platform/CrashReportSdk.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;

constexpr const char* KEY = "abcDEF0123456789ghijKL"; // 22 letters and digits, a test's own

// The settings and SDK state tested here are shared by the whole process or lie on disk, so they
// are cleaned before and after each test. Cleaning first also keeps a setting in the caller's own
// environment from changing the results.
class WrappersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::Engine::Init();
        Clean();
    }
    void TearDown() override
    {
        // The engine goes down before the cleaning, so that anything its objects leave in the SDKs
        // while being destroyed is cleared as well.
        engine::Engine::Shutdown();
        Clean();
    }
    // No SDK state, key setting or key file is left from another test.
    static void Clean()
    {
        platform::AttributionSdk::Reset();
        platform::CrashReportSdk::Reset();
        ZindleCrashReports::ResetForTesting();
        unsetenv(ZindleAttribution::DEV_KEY_SETTING);
        unsetenv(ZindleAttribution::PACKAGE_NAME_SETTING);
        // Removing a file that does not exist is no error, so this works for tests that never
        // wrote one.
        fs::remove(engine::AppFolders::Data() / ZindleAttribution::DEV_KEY_FILE);
    }
};

TEST_F(WrappersTest, TheDeveloperKeyComesFromTheSettingsAndMustBeWellFormed)
{
    EXPECT_EQ(ZindleAttribution::DeveloperKey(), std::nullopt) << "no key is built in";

    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the key is read. The line break after the key must not become part of it.
    std::ofstream(engine::AppFolders::Data() / ZindleAttribution::DEV_KEY_FILE) << KEY << "\n";
    EXPECT_EQ(ZindleAttribution::DeveloperKey(), KEY);
    // The environment wins over the file.
    setenv(ZindleAttribution::DEV_KEY_SETTING, "ZYXwvu9876543210tsrqPO", 1);
    EXPECT_EQ(ZindleAttribution::DeveloperKey(), "ZYXwvu9876543210tsrqPO");

    // The four are too short, 22 characters with a hyphen, 23 characters long, and 22 with a space
    // inside. The good key file is still in place, so a malformed setting gives no key at all and
    // does not fall back to the file.
    for (const char* bad : {"short1", "abcDEF0123456789ghijK-", "abcDEF0123456789ghijKLM", "abcDEF01234 6789ghijKL"}) {
        // The last argument allows overwriting. Without it the first value would stay set and the
        // others would never be tried.
        setenv(ZindleAttribution::DEV_KEY_SETTING, bad, 1);
        EXPECT_EQ(ZindleAttribution::DeveloperKey(), std::nullopt) << bad;
    }

    // With no setting, the application's own package name is used; a setting replaces it.
    EXPECT_EQ(ZindleAttribution::PackageName(), platform::ApplicationInfo::PackageName());
    setenv(ZindleAttribution::PACKAGE_NAME_SETTING, "com.example.other", 1);
    EXPECT_EQ(ZindleAttribution::PackageName(), "com.example.other");
}

// Follows one start from the waiting event through the SDK's answer to the queue's file.
TEST_F(WrappersTest, SetupStartsTheSdkOnTheGlobalObjectOnlyWithAKey)
{
    engine::GameObject* global = engine::GameObject::Create("Global");
    ZindleAttribution::Event("Early", {}); // before the start: waits with the rest
    ZindleAttribution* wrapper = ZindleAttribution::Setup(*global, KEY, "ios-id", "com.example.game");
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->gameObject(), global);
    EXPECT_TRUE(platform::AttributionSdk::IsStarted());
    // Of the two ids handed to Setup, the package name is the one used as the app id here, not
    // "ios-id".
    EXPECT_EQ(platform::AttributionSdk::AppId(), "com.example.game");
    EXPECT_EQ(wrapper->callbacksReceived(), 1) << "the conversion-data answer reaches the wrapper on \"Global\"";
    const auto& records = platform::AttributionSdk::queue().records();
    ASSERT_EQ(records.size(), 2u);
    // The waiting event keeps its place ahead of the start record. Its empty parameters are
    // written as an empty object, not as null.
    EXPECT_EQ(records[0]["name"], "Early");
    EXPECT_EQ(records[0]["values"], nlohmann::ordered_json::object());
    EXPECT_EQ(records[1]["kind"], "start");
    EXPECT_EQ(records[1].dump().find(KEY), std::string::npos) << "the key is never written out";

    // Going to the background sends the queue.
    engine::Engine::SetApplicationPaused(true);
    engine::Engine::SetApplicationPaused(false);
    EXPECT_TRUE(platform::AttributionSdk::queue().records().empty());
    std::ifstream in(platform::AttributionSdk::queue().path());
    std::string first;
    std::getline(in, first);
    EXPECT_NE(first.find("\"Early\""), std::string::npos);
}

// "Early" is raised before Setup just as in the test above, but here it does not survive. Neither
// it nor the event raised afterwards is left in the queue.
TEST_F(WrappersTest, WithoutAKeyTheSdkStaysOffAndDropsItsEvents)
{
    engine::GameObject* global = engine::GameObject::Create("Global");
    ZindleAttribution::Event("Early", {});
    ZindleAttribution::Setup(*global, "", "", "com.example.game");
    EXPECT_FALSE(platform::AttributionSdk::IsStarted());
    ZindleAttribution::Event("Later", {{"a", "b"}});
    EXPECT_TRUE(platform::AttributionSdk::queue().records().empty());
}

TEST_F(WrappersTest, PredefinedEventsAndTheRevenueText)
{
    // The SDK is started directly, without a wrapper object, because the event functions are
    // static. The queue is cleared so that the start record does not shift the indices below.
    platform::AttributionSdk::SetDeveloperKey(KEY);
    platform::AttributionSdk::InitSdk(KEY);
    platform::AttributionSdk::queue().Clear();
    EXPECT_EQ(ZindleAttribution::RevenueText("0.99"), "0.99");
    EXPECT_EQ(ZindleAttribution::RevenueText("2"), "2.00");
    // The price is read as a number and written with two decimals, so exponent form works too:
    // 1.005e1 is 10.05. A text that is not a number gives no value, not "0.00".
    EXPECT_EQ(ZindleAttribution::RevenueText("1.005e1"), "10.05");
    EXPECT_EQ(ZindleAttribution::RevenueText("abc"), std::nullopt);
    EXPECT_EQ(ZindleAttribution::RevenueText(""), std::nullopt);

    // Because this purchase leaves no record, the score event raised next is found at index 0.
    ZindleAttribution::PurchaseEvent("p", "EUR", "not a price", "1");
    EXPECT_TRUE(platform::AttributionSdk::queue().records().empty()) << "an unreadable price sends nothing";
    ZindleAttribution::ScoreEvent("3", "1200");
    ZindleAttribution::AchievementEvent("first grind");
    ZindleAttribution::WatchRewardAdEvent("GetKey", false);
    const auto& r = platform::AttributionSdk::queue().records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0]["name"], platform::AttributionSdk::EVENT_LEVEL_ACHIEVED);
    EXPECT_EQ(r[0]["values"].dump(), R"({"level":"3","score":"1200"})");
    EXPECT_EQ(r[1]["values"].dump(), R"({"description":"first grind"})");
    EXPECT_EQ(r[2]["name"], "reward_video");
    EXPECT_EQ(r[2]["values"].dump(), R"({"description":"GetKey","success":"False"})");
}

// The wrapper needs two engine steps before it passes anything on: it starts in the first and
// becomes ready in the second. What arrives earlier is lost.
TEST_F(WrappersTest, LogLinesAndKeysAreHeldBackUntilOneFrameHasPassed)
{
    engine::GameObject* global = engine::GameObject::Create("Global");
    ZindleCrashReports* reports = ZindleCrashReports::Create(*global);
    EXPECT_EQ(ZindleCrashReports::Create(*global), reports) << "created once";
    ZindleCrashReports::Log("before the first frame");
    ZindleCrashReports::SetCustomKey("theme", "LA");
    engine::Engine::Step(); // the wrapper starts and waits a frame
    ZindleCrashReports::Log("still held");
    EXPECT_FALSE(ZindleCrashReports::bInited);
    EXPECT_TRUE(platform::CrashReportSdk::queue().records().empty()) << "dropped, not queued";
    engine::Engine::Step();
    ASSERT_TRUE(ZindleCrashReports::bInited);
    ZindleCrashReports::Log("through");
    ZindleCrashReports::SetCustomKey("theme", "NY");
    const auto& r = platform::CrashReportSdk::queue().records();
    // The two records come from the calls made after the second step, the line "through" and the
    // key. Neither of the earlier lines nor the value "LA" is among them.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["message"], "through");
    EXPECT_EQ(platform::CrashReportSdk::CustomKey("theme"), "NY");

    // Quitting sends the lines with the keys.
    engine::Engine::Quit();
    std::ifstream in(platform::CrashReportSdk::queue().path());
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(all.find("\"through\""), std::string::npos);
    EXPECT_NE(all.find(R"("keys":{"theme":"NY"})"), std::string::npos);
    EXPECT_EQ(ZindleCrashReports::instance, nullptr);
}

TEST_F(WrappersTest, TheTestRoutineThrowsEverySixtiethCall)
{
    engine::GameObject* global = engine::GameObject::Create("Global");
    ZindleCrashReports* reports = ZindleCrashReports::Create(*global);
    // The very first call throws. Calls 2 to 61 are the sixty quiet ones in the loop, and call 62
    // throws again.
    EXPECT_THROW(reports->throwExceptionEvery60Updates(), std::runtime_error);
    for (int i = 0; i < 60; ++i)
        EXPECT_NO_THROW(reports->throwExceptionEvery60Updates()) << i;
    // A try block is used because EXPECT_THROW checks the type alone, and the message matters here
    // too. The failure line is reached only if nothing was thrown.
    try {
        reports->throwExceptionEvery60Updates();
        ADD_FAILURE() << "the 62nd call throws";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "test exception please ignore");
    }
}

// No attribution developer key is written into the sources of the layers
// that start the SDK: every text of 22 letters and digits mixing both would
// be one.
TEST(AttributionSettings, NoDeveloperKeyIsBuiltIntoTheSources)
{
    // The sources are read from disk while the test runs, so the source tree has to be present at
    // the path set by the build.
    const fs::path src = fs::path(KORVAN_TEST_SOURCE_DIR) / ".." / ".." / "src";
    auto looksLikeKey = [](std::string_view text) {
        bool letter = false, digit = false;
        for (char c : text) {
            // The cast is needed because the character functions are undefined for negative
            // values, which a plain char can hold for bytes outside ASCII.
            letter |= std::isalpha(static_cast<unsigned char>(c)) != 0;
            digit |= std::isdigit(static_cast<unsigned char>(c)) != 0;
            if (!std::isalnum(static_cast<unsigned char>(c)))
                return false;
        }
        return text.size() == ZindleAttribution::DEV_KEY_LENGTH && letter && digit;
    };
    int files = 0;
    for (const char* area : {"online", "platform", "core", "app"}) {
        // A renamed or moved folder fails here with its name, before the directory iterator would
        // throw on it.
        ASSERT_TRUE(fs::is_directory(src / area)) << area;
        for (const auto& entry : fs::recursive_directory_iterator(src / area)) {
            const auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".h")
                continue;
            ++files;
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            // Quotes are paired in the order they appear, and the search goes on after the closing
            // one, so that it is not taken for the next opening. A last quote without a partner
            // ends the file.
            for (size_t open = text.find('"'); open != std::string::npos;) {
                const size_t close = text.find('"', open + 1);
                if (close == std::string::npos)
                    break;
                // The view leaves out both quotes: with them at 4 and 9 it covers the four
                // characters from 5 to 8. It points into "text", which outlives it within the
                // loop.
                const std::string_view literal(text.data() + open + 1, close - open - 1);
                EXPECT_FALSE(looksLikeKey(literal)) << entry.path() << " holds \"" << literal << "\"";
                open = text.find('"', close + 1);
            }
        }
    }
    // With no file read, the checks above would pass without having looked at anything.
    EXPECT_GT(files, 0);
}

} // namespace
} // namespace korvan
