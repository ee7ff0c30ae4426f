// The desktop notification plug-in keeps its schedule in the data folder:
// replaced whole on every change, capped, read back by the next process
// without what has fired, and a damaged file reads as nothing scheduled.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/base/Clock.h"
#include "platform/LocalNotificationsPlugin.h"

namespace platform {
namespace {

using Plugin = LocalNotificationsPlugin;
using namespace std::chrono;

class LocalNotificationsPluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Plugin::Reset();
        engine::Clock::SetFixedUtcNow(sys_days{2026y / March / 10} + 12h);
    }
    void TearDown() override
    {
        Plugin::Reset();
        engine::Clock::SetFixedUtcNow(std::nullopt);
    }
    static nlohmann::json File()
    {
        std::ifstream in(Plugin::FilePath());
        return nlohmann::json::parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    // The next process: the plug-in's memory is gone, the file stays.
    static void NewProcess(const std::string& fileText = {})
    {
        std::string kept;
        {
            std::ifstream in(Plugin::FilePath(), std::ios::binary);
            kept.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        Plugin::Reset();
        std::ofstream(Plugin::FilePath(), std::ios::binary) << (fileText.empty() ? kept : fileText);
    }
    static int64_t NowMs()
    {
        return duration_cast<milliseconds>(engine::Clock::UtcNow().time_since_epoch()).count();
    }
};

TEST_F(LocalNotificationsPluginTest, TheScheduleIsKeptInTheFileClearedAndReadBackWithoutWhatFired)
{
    ASSERT_TRUE(Plugin::Create());
    Plugin::SetNotification(1, 3'600'000, "Korvan", "soon", "zindle_icon", "Notification");
    Plugin::SetNotification(2, 86'400'000, "Korvan", std::string(2000, 'x'), "zindle_icon", "Notification");
    nlohmann::json doc = File();
    ASSERT_EQ(doc["scheduled"].size(), 2u);
    EXPECT_EQ(doc["scheduled"][0]["fireAtUnixMs"], NowMs() + 3'600'000);
    EXPECT_EQ(doc["scheduled"][0]["body"], "soon");
    EXPECT_EQ(doc["scheduled"][1]["body"].get<std::string>().size(), Plugin::MAX_TEXT_BYTES) << "capped";
    EXPECT_FALSE(std::filesystem::exists(Plugin::FilePath().string() + ".tmp")) << "written through a rename";

    // Two hours later a new process reads back only the one still to fire.
    NewProcess();
    engine::Clock::Advance(duration_cast<engine::Ticks>(hours(2)));
    ASSERT_TRUE(Plugin::Create());
    ASSERT_EQ(Plugin::scheduled().size(), 1u);
    EXPECT_EQ(Plugin::scheduled()[0].id, 2);

    // Clearing empties the file; more than the cap are dropped.
    Plugin::ClearNotifications();
    EXPECT_TRUE(File()["scheduled"].empty());
    for (int i = 0; i < static_cast<int>(Plugin::MAX_KEPT) + 5; ++i)
        Plugin::SetNotification(i + 1, 1000, "Korvan", "n", "zindle_icon", "Notification");
    EXPECT_EQ(Plugin::scheduled().size(), Plugin::MAX_KEPT);
    EXPECT_EQ(File()["scheduled"].size(), Plugin::MAX_KEPT);
}

TEST_F(LocalNotificationsPluginTest, ADamagedOrOversizedFileReadsAsNothingScheduled)
{
    const int64_t later = NowMs() + 60'000;
    const std::string good = R"({"scheduled":[{"id":1,"fireAtUnixMs":)" + std::to_string(later) + "}]}";
    for (const std::string& text : {std::string("{\"scheduled\": [1, 2"), std::string("[]"),
                                    std::string(R"({"scheduled":{"id":1}})"),
                                    R"({"scheduled":[{"id":"one","fireAtUnixMs":)" + std::to_string(later) + "}]}",
                                    good + std::string(Plugin::MAX_FILE_BYTES, ' ')}) {
        NewProcess(text);
        ASSERT_TRUE(Plugin::Create());
        EXPECT_TRUE(Plugin::scheduled().empty()) << text.substr(0, 60);
    }
    NewProcess(good);
    ASSERT_TRUE(Plugin::Create());
    EXPECT_EQ(Plugin::scheduled().size(), 1u) << "the same entry in a sound file is read";
    // The next change replaces a damaged file whole.
    NewProcess("not json");
    ASSERT_TRUE(Plugin::Create());
    Plugin::SetNotification(3, 1000, "Korvan", "n", "zindle_icon", "Notification");
    EXPECT_EQ(File()["scheduled"].size(), 1u);
}

} // namespace
} // namespace platform
