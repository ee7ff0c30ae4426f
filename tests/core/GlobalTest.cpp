/*
 * Exercises the static services of Global and the component behind them against a simulated
 * engine, device and operating system. A test sets up device state or files, calls Global, steps
 * frames by hand where work is spread over frames, and reads the effect from OsBridge, DeviceInfo
 * or its own counters. Waiters and notices need a Global component, which MakeGlobal creates; the
 * device queries and counters work without one. Global caches several answers in static state, so
 * the fixture resets those caches before and after each test.
 */
#include "core/Global.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include <unistd.h>

#include "engine/io/AppFolders.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/io/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/base/Time.h"
#include "platform/DeviceInfo.h"
#include "platform/OsBridge.h"

namespace fs = std::filesystem;
using korvan::Global;
using platform::DeviceInfo;
using platform::OsBridge;

namespace {

// Gives the store address a settable value, since the base class returns an empty one. GoToStore
// is static and reaches this override through the registered instance.
class StoreGlobal : public Global {
public:
    std::string GetStoreURL() const override { return storeUrl; }
    std::string storeUrl;
};

// Brings the engine up on empty app and content folders and takes it down again. The order matters
// at both ends: folders and resets come before Init, and Shutdown runs while the folders are still
// there.
class GlobalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("korvan-global-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "content");
        engine::AppFolders::SetBase(dir_ / "app");
        // Remembered so that TearDown can hand the content root back to tests that rely on it.
        previousContent_ = engine::Resources::ContentRoot();
        engine::Resources::SetContentRoot(dir_ / "content");
        // Answers cached by an earlier test, such as the resource root, would otherwise hide what
        // this test sets up.
        Global::ResetCachesForTesting();
        DeviceInfo::Reset();
        OsBridge::Reset();
        engine::Engine::Init();
    }
    void TearDown() override
    {
        engine::Engine::Shutdown();
        Global::ResetCachesForTesting();
        DeviceInfo::Reset();
        OsBridge::Reset();
        engine::Resources::SetContentRoot(previousContent_);
        engine::AppFolders::ResetBase();
        fs::remove_all(dir_);
    }

    template <class T = Global>
    T* MakeGlobal()
    {
        // The object belongs to the engine, so callers hold a plain pointer that is good until the
        // object is destroyed or the engine shuts down.
        auto* go = engine::GameObject::Create("Global");
        return go->AddComponent<T>();
    }

    // Nothing advances between calls: coroutines, scene loads and delayed destruction move on when
    // a test steps the engine here.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine::Engine::Step();
    }

    fs::path dir_, previousContent_;
};

TEST_F(GlobalTest, ResourceRootIsReadOnceAndAskedAgainWhileMissing)
{
    // An empty answer is not cached. If it were, the file written below would not be seen.
    EXPECT_EQ(Global::ResourceRoot(), "");
    EXPECT_FALSE(Global::HasResourceRoot());

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next read. Its line break must not show up in the result.
    std::ofstream(dir_ / "content" / "ResourceRoot.txt") << "Korvan\n";
    EXPECT_EQ(Global::ResourceRoot(), "Korvan");
    EXPECT_TRUE(Global::HasResourceRoot());

    // Kept for the process: a later change of the resource is not read.
    std::ofstream(dir_ / "content" / "ResourceRoot.txt") << "Other";
    EXPECT_EQ(Global::ResourceRoot(), "Korvan");
}

TEST_F(GlobalTest, AwakeRegistersTheInstanceAndKeepsItAcrossSceneLoads)
{
    EXPECT_EQ(Global::instance(), nullptr);
    Global* global = MakeGlobal();
    EXPECT_EQ(Global::instance(), global);
    EXPECT_EQ(OsBridge::activityIndicatorStyle(), OsBridge::IndicatorStyle::Small);

    engine::SceneManager::RegisterScene(7, "Next");
    // The object has to survive the change of scene as the same component, not as a new one that
    // took over the registration.
    engine::SceneManager::LoadScene("Next");
    Frames(2);
    EXPECT_EQ(Global::instance(), global);

    engine::Object::Destroy(global->gameObject());
    // Destruction takes effect during a frame, so the instance is checked after one step.
    Frames(1);
    EXPECT_EQ(Global::instance(), nullptr);
}

// A waiter is a handle that any thread may release, while its callback runs from a frame step. The
// counter therefore needs no lock, although the release below comes from another thread.
TEST_F(GlobalTest, WaitersCallBackOnTheMainThreadOnceReleased)
{
    MakeGlobal();
    int calls = 0;
    engine::TaskHandle task;
    Global::Waiter waiter = Global::CreateWaiter([&] { ++calls; }, &task);
    EXPECT_TRUE(task.IsRunning());

    // Released from a worker thread before the next poll: called back on the next frame.
    std::thread([waiter] { Global::ReleaseWaiter(waiter); Global::ReleaseWaiter(waiter); }).join();
    // The join guarantees that both releases are done by now. The count is still 0 because
    // releasing only marks the waiter, and the second release must not add a second call later.
    EXPECT_EQ(calls, 0);
    Frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(task.IsDone());
    Frames(3);
    EXPECT_EQ(calls, 1);

    // Never released: never calls back, and frames go on.
    int never = 0;
    engine::TaskHandle waiting;
    Global::CreateWaiter([&] { ++never; }, &waiting);
    Frames(10);
    EXPECT_EQ(never, 0);
    EXPECT_TRUE(waiting.IsRunning());
}

// Without a Global object there is nothing to run the wait on. The caller still gets a valid
// handle that can be released as usual, but the task is already done and the callback is dropped.
TEST_F(GlobalTest, WaitersRequireTheGlobalObject)
{
    int calls = 0;
    engine::TaskHandle task;
    Global::Waiter waiter = Global::CreateWaiter([&] { ++calls; }, &task);
    ASSERT_NE(waiter, nullptr);
    EXPECT_TRUE(task.IsDone());
    Global::ReleaseWaiter(waiter);
    Frames(2);
    EXPECT_EQ(calls, 0);
}

TEST_F(GlobalTest, AfterWaitsOnceThenCallsBack)
{
    MakeGlobal();
    bool flag = false;
    int calls = 0;
    engine::TaskHandle task = Global::After(engine::WaitUntil([&] { return flag; }), [&] { ++calls; });
    // The condition is asked again as frames pass, and three frames with a false flag must not end
    // the wait.
    Frames(3);
    EXPECT_EQ(calls, 0);
    flag = true;
    Frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(task.IsDone());

    struct Countdown : engine::CustomWait {
        int left = 3;
        // Counts down before comparing: from 3 the answers are true (2), true (1) and false (0),
        // so the third question ends the wait. Five frames leave room for that and would also
        // reveal a second callback.
        bool KeepWaiting() override { return --left > 0; }
    } countdown;
    int custom = 0;
    Global::After(countdown, [&] { ++custom; });
    Frames(5);
    EXPECT_EQ(custom, 1);

    // Game-time waits follow the time scale.
    int timed = 0;
    Global::After(engine::WaitSeconds(0.1f), [&] { ++timed; });
    // With the scale at 0 game time stands still, so no number of frames can use up the 0.1
    // seconds. Back at 1, twenty frames are enough.
    engine::Time::SetTimeScale(0.0f);
    Frames(20);
    EXPECT_EQ(timed, 0);
    engine::Time::SetTimeScale(1.0f);
    Frames(20);
    EXPECT_EQ(timed, 1);
}

// Both services count their requests, so nested users do not switch each other off. Two disables
// of the dimmer need two enables before the system setting returns, and a surplus call at zero is
// ignored rather than stored as a debt.
TEST_F(GlobalTest, CountersNeverGoBelowZero)
{
    using Sleep = OsBridge::ScreenSleep;
    Global::DisableScreenDimmer();
    Global::DisableScreenDimmer();
    EXPECT_EQ(OsBridge::screenSleep(), Sleep::NeverSleep);
    Global::EnableScreenDimmer();
    EXPECT_EQ(OsBridge::screenSleep(), Sleep::NeverSleep);
    Global::EnableScreenDimmer();
    EXPECT_EQ(OsBridge::screenSleep(), Sleep::SystemSetting);
    EXPECT_EQ(Global::dimmerCounter(), 0);
    OsBridge::SetScreenSleep(Sleep::NeverSleep); // someone else's choice is left alone
    Global::EnableScreenDimmer();
    EXPECT_EQ(Global::dimmerCounter(), 0);
    EXPECT_EQ(OsBridge::screenSleep(), Sleep::NeverSleep);
    OsBridge::SetScreenSleep(Sleep::SystemSetting);
    Global::DisableScreenDimmer();
    // The surplus enable above left the counter at 0. Had it gone to -1, this request would only
    // bring it back to 0 and the screen could dim.
    EXPECT_EQ(Global::dimmerCounter(), 1);

    Global::EnableActivityIndicator();
    Global::EnableActivityIndicator();
    EXPECT_TRUE(OsBridge::activityIndicatorShowing());
    Global::DisableActivityIndicator();
    EXPECT_TRUE(OsBridge::activityIndicatorShowing());
    Global::DisableActivityIndicator();
    EXPECT_FALSE(OsBridge::activityIndicatorShowing());
    // One call too many. The counter stays at 0, so the single enable that follows shows the
    // indicator again.
    Global::DisableActivityIndicator();
    EXPECT_EQ(Global::activityIndicatorCounter(), 0);
    Global::EnableActivityIndicator();
    EXPECT_TRUE(OsBridge::activityIndicatorShowing());
}

TEST_F(GlobalTest, DeviceQueriesAndTheirCaches)
{
    // A phone without cut-outs.
    EXPECT_FALSE(Global::UsingAndroidTV());
    EXPECT_GT(Global::GetSDKInt(), 27);
    EXPECT_EQ(Global::GetSafeMargins(), (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_GT(Global::systemMemorySize(), 0);

    // Television mode is asked once.
    DeviceInfo::SetCurrentModeType(DeviceInfo::UI_MODE_TYPE_TELEVISION);
    // The first answer, given before the mode changed, still stands until the caches are reset.
    EXPECT_FALSE(Global::UsingAndroidTV());
    Global::ResetCachesForTesting();
    EXPECT_TRUE(Global::UsingAndroidTV());

    // A failed API-level query is passed on and asked again.
    Global::ResetCachesForTesting();
    DeviceInfo::SetSdkQueryFails(true);
    // The exception reaches the caller and nothing is cached, so the query after it asks the
    // device and gets 30. That success is kept, which is why the later 31 goes unseen.
    EXPECT_THROW(Global::GetSDKInt(), std::runtime_error);
    DeviceInfo::SetSdkQueryFails(false);
    DeviceInfo::SetSdkInt(30);
    EXPECT_EQ(Global::GetSDKInt(), 30);
    DeviceInfo::SetSdkInt(31);
    EXPECT_EQ(Global::GetSDKInt(), 30);

    DeviceInfo::SetSystemMemorySizeMB(512);
    EXPECT_EQ(Global::systemMemorySize(), 512);
}

// The margins are cached together with the orientation they were read in. A new cut-out alone
// changes nothing; turning the screen makes the next call read the device again.
TEST_F(GlobalTest, SafeMarginsFollowTheOrientation)
{
    DeviceInfo::SetDisplayCutout(DeviceInfo::Insets{0, 0, 10, 80});
    auto first = Global::GetSafeMargins();
    EXPECT_EQ(first, (std::array<float, 4>{0, 0, 10, 80}));
    // Writing to the result must not reach the cache, or the next comparison would find 999 in
    // place of 80.
    first[3] = 999; // the caller's copy
    DeviceInfo::SetDisplayCutout(DeviceInfo::Insets{1, 2, 3, 4});
    EXPECT_EQ(Global::GetSafeMargins(), (std::array<float, 4>{0, 0, 10, 80})); // same orientation: cached

    DeviceInfo::SetOrientation(DeviceInfo::ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(Global::GetSafeMargins(), (std::array<float, 4>{1, 2, 3, 4}));

    // API level 27 and below: no cut-out support.
    Global::ResetCachesForTesting();
    DeviceInfo::SetSdkInt(27);
    // The device still reports the cut-out 1, 2, 3, 4, so the zeros come from the API level and
    // not from missing insets.
    EXPECT_EQ(Global::GetSafeMargins(), (std::array<float, 4>{0, 0, 0, 0}));

    // A failed API-level query gives no margins for now, and the next call asks again.
    Global::ResetCachesForTesting();
    DeviceInfo::SetSdkInt(33);
    DeviceInfo::SetSdkQueryFails(true);
    // Unlike GetSDKInt, this call swallows the failure. The zeros must not be cached, or the
    // margins would stay 0 after the query recovers.
    EXPECT_EQ(Global::GetSafeMargins(), (std::array<float, 4>{0, 0, 0, 0}));
    DeviceInfo::SetSdkQueryFails(false);
    EXPECT_EQ(Global::GetSafeMargins(), (std::array<float, 4>{1, 2, 3, 4}));
}

TEST_F(GlobalTest, ShareStoreAndQuitGoThroughTheOsBridge)
{
    auto* global = MakeGlobal<StoreGlobal>();
    const fs::path outbox = OsBridge::OutboxFolder();

    // With a null first argument and an empty last one the share is text only, so the record
    // carries no stream field.
    Global::Share(nullptr, "Subject", "Look at this", "");
    auto record = nlohmann::json::parse(std::ifstream(outbox / "share-0001.json"));
    EXPECT_EQ(record["type"], "text/plain");
    EXPECT_EQ(record["text"], "Look at this");
    EXPECT_EQ(record["subject"], "Subject");
    EXPECT_EQ(record["flags"], OsBridge::FLAG_ACTIVITY_NEW_DOCUMENT);
    EXPECT_FALSE(record.contains("stream"));

    // An empty store address does nothing.
    Global::GoToStore("&ref=x");
    // The suffix alone is not an address: with an empty store URL nothing is opened, and not even
    // the list file appears.
    EXPECT_FALSE(fs::exists(outbox / "opened-urls.txt"));

    global->storeUrl = "https://store.example/app?id=korvan";
    Global::GoToStore("&ref=home");
    Global::GoToStore();
    // Opened after both calls, as the addresses are written one to a line in the order of the
    // calls. The suffix is appended as it stands, and without one the address is unchanged.
    std::ifstream urls(outbox / "opened-urls.txt");
    std::string a, b;
    std::getline(urls, a);
    std::getline(urls, b);
    EXPECT_EQ(a, "https://store.example/app?id=korvan&ref=home");
    EXPECT_EQ(b, "https://store.example/app?id=korvan");

    Global::AndroidQuit();
    EXPECT_EQ(OsBridge::moveTaskToBackCount(), 1);
}

TEST_F(GlobalTest, ApplicationNoticesReachTheirListeners)
{
    Global* global = MakeGlobal();
    std::vector<std::string> seen;
    auto t1 = Global::onUpdate.Subscribe([&] { seen.push_back("update"); });
    auto t2 = Global::onApplicationPause.Subscribe([&](bool p) { seen.push_back(p ? "background" : "resume"); });
    // The argument is a view, so the listener makes its own copy to keep.
    auto t3 = Global::onNewIntent.Subscribe([&](std::string_view a) { seen.push_back(std::string(a)); });
    auto t4 = Global::onApplicationQuit.Subscribe([&] { seen.push_back("quit"); });

    Frames(1);
    engine::Engine::SetApplicationPaused(true);
    engine::Engine::SetApplicationPaused(false);
    global->OnNewIntent("android.intent.action.VIEW");
    global->OnApplicationQuit();
    // One frame gives one update. No frame runs after it, so pause and resume must reach the
    // listeners directly from the calls.
    EXPECT_EQ(seen, (std::vector<std::string>{"update", "background", "resume", "android.intent.action.VIEW", "quit"}));

    // The events are static and the listeners refer to local variables, so they must be removed
    // before the test returns; a later frame would otherwise write to a dead vector.
    Global::onUpdate.Unsubscribe(t1);
    Global::onApplicationPause.Unsubscribe(t2);
    Global::onNewIntent.Unsubscribe(t3);
    Global::onApplicationQuit.Unsubscribe(t4);
}

TEST_F(GlobalTest, BaseEntryPointsHaveNoEffect)
{
    Global* global = MakeGlobal();
    global->MuteGame("x");
    global->UnmuteGame("x");
    // No value, as opposed to an empty list, is the answer of a game that adds no translation
    // files.
    EXPECT_FALSE(global->GetAdditionalCommonTranslationFiles().has_value());
    EXPECT_FALSE(global->GetAdditionalTranslationFiles().has_value());
    EXPECT_EQ(global->GetStoreURL(), "");
}

} // namespace
