// Cloud save over the desktop saved-games stand-in: the conflict rule, the
// sign-in reminder's limit, and what can be written before a fetch.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OnlineTestSupport.h"
#include "engine/base/Clock.h"
#include "engine/io/AppFolders.h"
#include "engine/io/Prefs.h"
#include "online/GameServicesManager.h"
#include "online/ZindleCloudSave.h"
#include "platform/SavedGamesPlatform.h"

namespace {

using korvan::ZindleCloudSave;
using Saved = platform::SavedGamesPlatform;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// ZindleCloudSave keeps static state and its reminder count lives in Prefs, so both outlast a
// test. They are cleared before and after each one.
class CloudSaveTest : public korvan::test::OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        ZindleCloudSave::ResetForTesting();
        engine::Prefs::DeleteKey(ZindleCloudSave::NAG_COUNT_SETTING);
        global_ = korvan::test::CreateGlobal();
        ASSERT_TRUE(ZindleCloudSave::Create());
        EXPECT_TRUE(ZindleCloudSave::active);
        // The fallback is false, so a true answer can only come from a handler that is attached to
        // the event.
        EXPECT_TRUE(korvan::GameServicesManager::cloudSaveActive.InvokeOr(false)) << "saved games enabled";
    }
    void TearDown() override
    {
        ZindleCloudSave::ResetForTesting();
        engine::Prefs::DeleteKey(ZindleCloudSave::NAG_COUNT_SETTING);
        OnlineTest::TearDown();
    }
    korvan::Global* global_ = nullptr;
};

TEST_F(CloudSaveTest, TheCopyWithTheLongestPlayedTimeWinsAndALaterSaveIsTheLongest)
{
    std::vector<std::string> loaded;
    // The handler is given a list of contents but must see just one, because the conflict is
    // settled before it is called.
    ASSERT_TRUE(ZindleCloudSave::AddFileHandler("progress", [&](const std::vector<std::vector<uint8_t>>& data) {
        ASSERT_EQ(data.size(), 1u);
        loaded.emplace_back(data[0].begin(), data[0].end());
    }));
    // The null handler must not replace the first one, which the rest of the test depends on.
    EXPECT_FALSE(ZindleCloudSave::AddFileHandler("progress", nullptr)) << "a name is registered once";
    EXPECT_FALSE(ZindleCloudSave::SaveFile("progress", Bytes("early"))) << "nothing is written before a fetch";
    EXPECT_EQ(Saved::CopyCount("progress"), 0);

    // Two devices' copies in conflict: the longer played one is read, and
    // the conflict is settled in the storage.
    ASSERT_EQ(Saved::AddConflictingCopy("progress", 500.0, "phone", Bytes("phone")), Saved::Status::Success);
    // The winner is added between the other two, so neither the first nor the last copy can win by
    // its position.
    ASSERT_EQ(Saved::AddConflictingCopy("progress", 900.0, "tablet", Bytes("tablet")), Saved::Status::Success);
    ASSERT_EQ(Saved::AddConflictingCopy("progress", 700.0, "laptop", Bytes("laptop")), Saved::Status::Success);
    // A successful sign-in fetches at once: the handler has run by the time this call returns.
    ZindleCloudSave::OnSignin(true);
    EXPECT_EQ(loaded, std::vector<std::string>{"tablet"});
    EXPECT_EQ(Saved::CopyCount("progress"), 1);

    // A save carries the time since 0001-01-01 as its played time, so it
    // beats an older device's copy at the next fetch.
    ASSERT_TRUE(ZindleCloudSave::SaveFile("progress", Bytes("mine")));
    // The stored copies hold the player data: this user's only.
    const std::filesystem::path stored = engine::AppFolders::Data() / Saved::FOLDER / "progress.json";
    // The mask drops special bits such as set-group-id, which are no part of the rule checked
    // here.
    EXPECT_EQ(std::filesystem::status(stored).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(std::filesystem::status(stored.parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // A billion seconds is about 32 years, far below the more than 6e10 seconds since the year 1
    // that the saved copy carries, so "mine" wins.
    ASSERT_EQ(Saved::AddConflictingCopy("progress", 1.0e9, "old device", Bytes("old")), Saved::Status::Success);
    ZindleCloudSave::FetchFiles();
    EXPECT_EQ(loaded.back(), "mine");
    // Deleting removes the stored copy and the registration as well, which is why the save after
    // it is refused.
    EXPECT_TRUE(ZindleCloudSave::DeleteFile("progress"));
    EXPECT_FALSE(ZindleCloudSave::SaveFile("progress", Bytes("gone"))) << "a deleted file is forgotten";
    EXPECT_EQ(Saved::CopyCount("progress"), 0);
}

TEST_F(CloudSaveTest, ADeclinedSignInIsRemindedOnceALaunchForTheFirstTwoLaunches)
{
    std::vector<bool> asked;
    for (int launch = 0; launch < 4; ++launch) {
        ZindleCloudSave::bSignInNag = true; // a new launch
        // OnSignin(false) clears this flag when the player is to be asked again, so it is set
        // first and its change is read as the question.
        korvan::GameServicesManager::UserSignInComplete = true;
        ZindleCloudSave::OnSignin(false);
        asked.push_back(!korvan::GameServicesManager::UserSignInComplete);
        // A second refusal in the same launch asks nothing.
        korvan::GameServicesManager::UserSignInComplete = true;
        // The first refusal used up bSignInNag, so the flag set just before must survive this one.
        ZindleCloudSave::OnSignin(false);
        EXPECT_TRUE(korvan::GameServicesManager::UserSignInComplete) << launch;
        korvan::test::StepFrames(2);
    }
    // Asking stops after two launches while the stored count goes on to 4, so the limit is a
    // comparison with the count and not a stop to counting.
    EXPECT_EQ(asked, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(engine::Prefs::GetInt(ZindleCloudSave::NAG_COUNT_SETTING, 0), 4) << "every launch is counted";
}

TEST(SavedGamesPlatform, NamesThatCouldLeaveTheFolderAreRefused)
{
    // Empty names, both kinds of slash, a leading dot and spaces are refused. A dot inside the
    // name is fine, as "progress-1.v2" shows.
    for (const char* name : {"", "../x", "a/b", ".hidden", "a\\b", "white space"})
        EXPECT_FALSE(Saved::ValidName(name)) << name;
    EXPECT_TRUE(Saved::ValidName("progress-1.v2"));
    // Only the length is wrong here: one character above the limit.
    EXPECT_FALSE(Saved::ValidName(std::string(Saved::MAX_NAME + 1, 'a')));
}

} // namespace
