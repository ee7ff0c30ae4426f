/*
 * Checks local replacements for Android classes: the current activity with its intents and
 * folders, bundles, toasts, the SDK version, package features and device identifiers. Their
 * answers rest on process-wide state such as the DeviceInfo settings, cached values and the one
 * shared activity. The fixture therefore points the application folders at an empty temporary
 * folder before each test and resets settings and caches afterwards. Two tests also drop a cache
 * midway, to see whether a value is read afresh or comes back unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/io/AppFolders.h"
#include "engine/scene/Engine.h"
#include "platform/Activity.h"
#include "platform/Build.h"
#include "platform/Bundle.h"
#include "platform/DeviceIds.h"
#include "platform/DeviceInfo.h"
#include "platform/OsBridge.h"
#include "platform/PackageManager.h"
#include "platform/Toast.h"

using platform::android::app::Activity;
using platform::android::content::Intent;
using platform::android::os::Build;
using platform::android::os::Bundle;
using platform::android::widget::Toast;

namespace {

class AndroidStandInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart, and the removal clears what an aborted run
        // with the same id may have left.
        folder_ = std::filesystem::temp_directory_path() / ("korvan-platform-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        engine::AppFolders::SetBase(folder_);
        platform::OsBridge::Reset();
        // The activity outlives the single test, so its list would still hold the intents of
        // earlier tests.
        Activity::current().ClearStartedActivities();
    }
    void TearDown() override
    {
        platform::OsBridge::Reset();
        platform::DeviceInfo::Reset();
        Build::ResetCache();
        platform::DeviceIds::ResetCache();
        // The base is reset before the folder is deleted, so the application folders never point
        // at a removed place.
        engine::AppFolders::ResetBase();
        std::filesystem::remove_all(folder_);
    }
    std::filesystem::path folder_;
};

} // namespace

TEST_F(AndroidStandInTest, CurrentActivityIsMadeOnce)
{
    Activity& a = Activity::current();
    EXPECT_EQ(&a, &Activity::current());
    EXPECT_EQ(a.getIntent().action, Intent::ACTION_MAIN);
    Intent link(Intent::ACTION_VIEW);
    link.data = "korvan://replay/abc";
    link.extras.putFloat("timestamp", 12.5f);
    a.setIntent(link);
    EXPECT_EQ(Activity::current().getIntent().getDataString(), "korvan://replay/abc");
    EXPECT_TRUE(Activity::current().getIntent().getExtras().containsKey("timestamp"));
    EXPECT_FLOAT_EQ(Activity::current().getIntent().getExtras().getFloat("timestamp"), 12.5f);
    // The main intent is put back because the activity is shared: this very test expects
    // ACTION_MAIN when it begins.
    a.setIntent(Intent(Intent::ACTION_MAIN));
}

TEST_F(AndroidStandInTest, FoldersAreTheAppFolders)
{
    Activity& a = Activity::current();
    EXPECT_EQ(a.getFilesDir(), engine::AppFolders::Data().string());
    EXPECT_EQ(a.getCacheDir(), engine::AppFolders::Cache().string());
    EXPECT_EQ(a.getExternalCacheDir(), engine::AppFolders::ExternalCache().string());
    EXPECT_EQ(a.getPackageName(), "com.zindle.korvan");
}

TEST_F(AndroidStandInTest, ExitToHomeAndViewIntents)
{
    Activity& a = Activity::current();
    // Going home leaves two traces: a main intent with the home category in the list, and one
    // count of moving the task to the back.
    a.exitToHome();
    ASSERT_EQ(a.startedActivities().size(), 1u);
    EXPECT_EQ(a.startedActivities()[0].action, Intent::ACTION_MAIN);
    EXPECT_EQ(a.startedActivities()[0].categories, std::vector<std::string>{Intent::CATEGORY_HOME});
    EXPECT_EQ(platform::OsBridge::moveTaskToBackCount(), 1);

    Intent view(Intent::ACTION_VIEW);
    view.data = "https://example.org/page";
    a.startActivity(view);
    // startActivity appends, so the view intent is counted on top of the home intent.
    EXPECT_EQ(a.startedActivities().size(), 2u);
}

TEST_F(AndroidStandInTest, BundleGetters)
{
    Bundle b;
    b.putInt("RESPONSE_CODE", 7);
    b.putString("s", "text");
    b.putStringArrayList("list", {"a", "b"});
    // The code is read from the "RESPONSE_CODE" entry; a bundle without it answers 0, as the empty
    // one below does.
    EXPECT_EQ(b.getResponseCode(), 7);
    EXPECT_EQ(b.getString("s"), "text");
    EXPECT_EQ(b.getInt("s"), 0);      // another type
    EXPECT_EQ(b.getFloat("none"), 0.0f);
    EXPECT_EQ(b.getStringArrayList("list"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Bundle().getResponseCode(), 0);
    EXPECT_EQ(b.get("none"), nullptr);
}

TEST_F(AndroidStandInTest, SdkVersionIsReadOnce)
{
    platform::DeviceInfo::SetSdkInt(30);
    EXPECT_EQ(Build::GetSdkVersion(), 30);
    // The new value stays unseen, because the first answer was cached.
    platform::DeviceInfo::SetSdkInt(34);
    EXPECT_EQ(Build::GetSdkVersion(), 30);
    // With the cache dropped the next call has to query again. The failed query throws and leaves
    // nothing cached, so 34 is found as soon as queries work.
    Build::ResetCache();
    platform::DeviceInfo::SetSdkQueryFails(true);
    EXPECT_THROW(Build::GetSdkVersion(), std::runtime_error);
    platform::DeviceInfo::SetSdkQueryFails(false);
    EXPECT_EQ(Build::GetSdkVersion(), 34);
}

TEST_F(AndroidStandInTest, ToastsShowOnTheUiThread)
{
    // The list of shown toasts is static and the fixture does not clear it, so the test empties it
    // first.
    Toast::ClearShownToasts();
    engine::Engine::Init();
    Toast::showText("Saved", Toast::LENGTH_LONG);
    EXPECT_TRUE(Toast::ShownToasts().empty()); // not before the UI thread runs it
    // showText only queues the toast; the step runs the queued work and makes it visible.
    engine::Engine::Step();
    auto shown = Toast::ShownToasts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Saved");
    EXPECT_EQ(shown[0].duration, Toast::LENGTH_LONG);
    engine::Engine::Shutdown();
}

TEST_F(AndroidStandInTest, TelevisionHasLeanback)
{
    platform::android::content::pm::PackageManager& pm = Activity::current().getPackageManager();
    EXPECT_FALSE(pm.hasSystemFeature(platform::android::content::pm::PackageManager::FEATURE_LEANBACK));
    // The same package manager object changes its answer, so the feature is worked out from the
    // current mode at each call.
    platform::DeviceInfo::SetCurrentModeType(platform::DeviceInfo::UI_MODE_TYPE_TELEVISION);
    EXPECT_TRUE(pm.hasSystemFeature(platform::android::content::pm::PackageManager::FEATURE_LEANBACK));
}

TEST_F(AndroidStandInTest, DeviceIdsStayTheSameAcrossRuns)
{
    std::string id = platform::DeviceIds::DeviceUniqueIdentifier();
    EXPECT_EQ(id.size(), 32u);
    // Dropping the cache imitates a new run: the id can only come back the same if it is kept
    // somewhere else.
    platform::DeviceIds::ResetCache();
    EXPECT_EQ(platform::DeviceIds::DeviceUniqueIdentifier(), id);

    std::string advertising;
    // The callback runs before the call returns, so the captured string can be checked straight
    // away.
    platform::DeviceIds::RequestAdvertisingIdentifier([&](const std::string& a, bool, const std::string& error) {
        advertising = a;
        EXPECT_TRUE(error.empty());
    });
    // 36 characters with a hyphen at index 8 is the usual text form of a UUID.
    EXPECT_EQ(advertising.size(), 36u);
    EXPECT_EQ(advertising[8], '-');
    platform::DeviceIds::ResetCache();
    std::string again;
    platform::DeviceIds::RequestAdvertisingIdentifier([&](const std::string& a, bool, const std::string&) { again = a; });
    EXPECT_EQ(again, advertising);
}
