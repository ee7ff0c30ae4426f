/*
 * Requests to the operating system are turned into files and flags that can be inspected: shares
 * become numbered JSON records in an outbox folder, opened addresses become lines in a text file,
 * and switches are kept in memory. The bridge and the application folders are both process-wide
 * state, so the fixture points the folders at a temporary place and resets the bridge around each
 * test. The tests then read the outbox back to see what was asked for.
 */
#include "platform/OsBridge.h"

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "engine/io/AppFolders.h"
#include "platform/ApplicationInfo.h"

namespace fs = std::filesystem;
using platform::OsBridge;

namespace {

// Moves the application's base folder to one named after the process and the test. The base is
// global, so TearDown puts it back before the folder is deleted.
class OsBridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("korvan-os-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        engine::AppFolders::SetBase(dir_);
        OsBridge::Reset();
    }
    void TearDown() override
    {
        OsBridge::Reset();
        engine::AppFolders::ResetBase();
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_F(OsBridgeTest, ShareWritesTheIntentAndThePictureToTheOutbox)
{
    EXPECT_EQ(OsBridge::OutboxFolder(), engine::AppFolders::Data() / "outbox");

    auto textOnly = OsBridge::Share("Korvan", "My run: 1,234 m \"wow\"", "");
    ASSERT_TRUE(textOnly.has_value());
    // Numbering starts at 1 in the fresh outbox and goes up with each share made.
    EXPECT_EQ(textOnly->filename(), "share-0001.json");
    auto record = nlohmann::json::parse(std::ifstream(*textOnly));
    EXPECT_EQ(record["action"], "android.intent.action.SEND");
    EXPECT_EQ(record["type"], "text/plain");
    EXPECT_EQ(record["flags"], 0x80000);
    // The quotation marks must survive being escaped in the JSON and parsed back.
    EXPECT_EQ(record["text"], "My run: 1,234 m \"wow\"");
    EXPECT_EQ(record["subject"], "Korvan");

    const fs::path photo = dir_ / "photo.jpg";
    // Written in binary and with bytes that are not valid UTF-8, so a copy that treated the
    // picture as text would show up below.
    std::ofstream(photo, std::ios::binary) << "\xFF\xD8jpeg bytes";
    auto withPicture = OsBridge::Share("Korvan", "Look", photo);
    ASSERT_TRUE(withPicture.has_value());
    EXPECT_EQ(withPicture->filename(), "share-0002.json");
    record = nlohmann::json::parse(std::ifstream(*withPicture));
    EXPECT_EQ(record["type"], "image/jpeg");
    // The same flags as the text share with the lowest bit added, since a picture goes along.
    EXPECT_EQ(record["flags"], 0x80001);
    // Two fields speak of the picture: stream is the content address under the package's provider,
    // while picture names the copy lying in the outbox.
    EXPECT_EQ(record["stream"], "content://" + platform::ApplicationInfo::PackageName() + ".provider/photo.jpg");
    std::ifstream copy(OsBridge::OutboxFolder() / record["picture"].get<std::string>(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), "\xFF\xD8jpeg bytes");

    // A picture that cannot be read makes no share.
    EXPECT_FALSE(OsBridge::Share("Korvan", "Look", dir_ / "missing.jpg").has_value());
    // The failed share must not leave a record under the next number either.
    EXPECT_FALSE(fs::exists(OsBridge::OutboxFolder() / "share-0003.json"));
}

TEST_F(OsBridgeTest, OnlyHttpAndHttpsAddressesAreOpened)
{
    // The third address shows that the scheme is matched without regard to case.
    const char* good[] = {"https://store.example/app?id=1&x=2", "http://example.org", "HTTPS://Example.org/a"};
    const char* bad[] = {"",
                         "market://details?id=com.example",
                         "file:///etc/passwd",
                         "javascript:alert(1)",
                         "https://",
                         "https:///path",
                         "https://example.org/a b",
                         "https://example.org/\n; rm -rf /",
                         "ftp://example.org",
                         "//example.org",
                         "httpsx://example.org"};
    for (const char* url : good)
        EXPECT_TRUE(OsBridge::OpenUrl(url)) << url;
    for (const char* url : bad)
        EXPECT_FALSE(OsBridge::OpenUrl(url)) << url;

    std::ifstream in(OsBridge::OutboxFolder() / "opened-urls.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Comparing the whole file proves two things: accepted addresses are written unchanged and in
    // order, and refused ones leave no line.
    EXPECT_EQ(lines, std::vector<std::string>(std::begin(good), std::end(good)));
}

TEST_F(OsBridgeTest, SwitchesAreRecorded)
{
    // The value expected after the Reset in SetUp, before a switch has been touched.
    EXPECT_EQ(OsBridge::screenSleep(), OsBridge::ScreenSleep::SystemSetting);
    OsBridge::SetScreenSleep(OsBridge::ScreenSleep::NeverSleep);
    EXPECT_EQ(OsBridge::screenSleep(), OsBridge::ScreenSleep::NeverSleep);
    OsBridge::StartActivityIndicator();
    EXPECT_TRUE(OsBridge::activityIndicatorShowing());
    OsBridge::StopActivityIndicator();
    EXPECT_FALSE(OsBridge::activityIndicatorShowing());
    OsBridge::MoveTaskToBack();
    OsBridge::MoveTaskToBack();
    // Each call counts, even when nothing happens between two of them.
    EXPECT_EQ(OsBridge::moveTaskToBackCount(), 2);
}

} // namespace
