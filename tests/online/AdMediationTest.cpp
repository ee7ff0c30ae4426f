/*
 * Drives rewarded videos and interstitials through their whole course: load, show, reward,
 * closing, time-out and retry. TestPresenter decides whether a load finds an ad and notes what was
 * shown, while the test itself reports an ad as displayed, rewarded or hidden. Those reports reach
 * the game with a later frame, so frames must be stepped before the outcome is checked. Results
 * are read from the callbacks noted in Show, from the queued analytics events and from the texts
 * kept by AdsDebugger. The last tests cover the debug overlay and where the ad settings come from.
 */
#include "online/AdMediation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "OnlineTestSupport.h"
#include "engine/base/Time.h"
#include "engine/io/Prefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "online/AdSettings.h"
#include "online/AdsDebugger.h"
#include "online/AgeEntry.h"
#include "online/Analytics.h"
#include "online/InterstitialAd.h"
#include "online/ZindleConnectivity.h"
#include "platform/AdMediationSdk.h"
#include "platform/AnalyticsService.h"

using namespace korvan;
using korvan::test::OnlineTest;
using korvan::test::StepFrames;
using Sdk = platform::AdMediationSdk;

namespace {

// House ads whose fill the test sets; cards stay up until the test reports
// them back.
class TestPresenter : public Sdk::Presenter {
public:
    // Read when an ad is loaded, so changing it later affects the next load and not an ad already
    // in hand.
    bool videoFill = true;
    bool interstitialFill = true;
    std::vector<std::string> presented;

    bool HasFill(Sdk::Format format) const override
    {
        return format == Sdk::Format::Rewarded ? videoFill : interstitialFill;
    }
    bool Present(Sdk::Format format, const std::string& placement) override
    {
        presented.push_back(format == Sdk::Format::Rewarded ? "video " + placement : "interstitial");
        // True only says the card was accepted; nothing counts as displayed or closed until the
        // test reports it.
        return true;
    }
};

class AdMediationTest : public OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        AdMediation::ResetForTesting();
        InterstitialAd::ResetForTesting();
        AdsDebugger::lastError.clear();
        AdsDebugger::lastInterResult.clear();
        Analytics::ResetForTesting();
        platform::AnalyticsService::Reset();
        // With no network the word "Offline" is added to results at once, without a connectivity
        // test. The test of the online retry sets its own reachability.
        ZindleConnectivity::SetReachability(ZindleConnectivity::NotReachable);
        global_ = test::CreateGlobal();
        Sdk::SetPresenter(&presenter_);
        // The house units send loads to the presenter set above; with an empty unit nothing would
        // load.
        AdMediation::rewardedAdUnitId = Sdk::HOUSE_REWARDED_UNIT;
        InterstitialAd::interstitialAdUnitId = Sdk::HOUSE_INTERSTITIAL_UNIT;
    }
    void TearDown() override
    {
        AdMediation::ResetForTesting();
        InterstitialAd::ResetForTesting();
        Analytics::ResetForTesting();
        ZindleConnectivity::SetReachability(std::nullopt);
        ZindleConnectivity::SetPingUri(std::nullopt);
        OnlineTest::TearDown();
    }

    // The component on the global object starts the SDK; its first frames
    // deliver the initialisation and the two loads.
    void StartAds()
    {
        global_->gameObject()->AddComponent<AdMediation>();
        StepFrames(3);
    }

    // Runs frames for `seconds` of real time.
    static void Seconds(double seconds) { StepFrames(static_cast<int>(seconds * 60.0 + 0.5)); }

    // The "Ad" events' results, in order.
    static std::vector<std::string> AdResults()
    {
        std::vector<std::string> out;
        for (const auto& r : platform::AnalyticsService::queue().records())
            if (r["name"] == "Ad")
                out.push_back(r["data"]["zone"].get<std::string>() + ":" + r["data"]["result"].get<std::string>());
        return out;
    }
    static int Watched(const std::string& type)
    {
        int n = 0;
        for (const auto& r : platform::AnalyticsService::queue().records())
            if (r["name"] == "AdWatched" && r["data"]["type"] == type)
                ++n;
        return n;
    }

    // One show whose callbacks note what they got and when (real time).
    struct Show {
        std::vector<std::string> calls;
        void Start(const std::string& placement = "GetKey", const std::string& name = "Key", int amount = 1)
        {
            // The callbacks hold a pointer to this Show, so it has to stay alive and in place
            // until both have come.
            AdMediation::ShowRewardedVideo(
                [this](const std::string& n, int a) { calls.push_back("reward " + n + " " + std::to_string(a)); },
                [this] { calls.push_back("closed"); }, placement, name, amount);
        }
    };

    TestPresenter presenter_;
    Global* global_ = nullptr;
};

TEST_F(AdMediationTest, AWatchedVideoPaysOnceWhenItsRewardComesWithinASecondOfClosing)
{
    StartAds();
    ASSERT_TRUE(AdMediation::IsRewardedVideoAvailable());
    struct Row {
        double rewardAfterHidden; // below 0: before the hidden event
        bool pays;
    };
    for (const Row& r : std::vector<Row>{{-1.0, true}, {0.5, true}, {1.5, false}}) {
        SCOPED_TRACE(r.rewardAfterHidden);
        // Drops the events of the row before, so that each row expects exactly one result.
        platform::AnalyticsService::Reset();
        ASSERT_TRUE(AdMediation::IsRewardedVideoAvailable());
        Show show;
        show.Start("EarnCoinsVideo", "Coins", 100);
        EXPECT_EQ(presenter_.presented.back(), "video EarnCoinsVideo");
        Sdk::ReportDisplayed(Sdk::Format::Rewarded);
        Seconds(12.0); // a video running past 8 s is not cut
        EXPECT_TRUE(show.calls.empty());
        if (r.rewardAfterHidden < 0)
            Sdk::ReportReward(Sdk::Format::Rewarded);
        Sdk::ReportHidden(Sdk::Format::Rewarded);
        // The hidden event is delivered in this frame, and the second allowed for a late reward
        // runs from there. A reward after 0.5 s (30 frames) still pays; after 1.5 s the show has
        // already ended with NoReward and the reward is ignored.
        StepFrames(1);
        if (r.rewardAfterHidden >= 0) {
            Seconds(r.rewardAfterHidden);
            Sdk::ReportReward(Sdk::Format::Rewarded);
        }
        // Long enough for the one-second wait to run out in each row, so a second callback or a
        // double payment would show.
        Seconds(3.0);
        const std::vector<std::string> paid{"reward Coins 100", "closed"};
        // The order tells the cases apart: a reward known before closing is paid first, while a
        // late one follows "closed".
        const std::vector<std::string> closedFirst{"closed", "reward Coins 100"};
        const std::vector<std::string> unpaid{"closed", "reward NoReward 0"};
        if (r.rewardAfterHidden < 0)
            EXPECT_EQ(show.calls, paid);
        else
            EXPECT_EQ(show.calls, r.pays ? closedFirst : unpaid);
        EXPECT_EQ(AdResults(), std::vector<std::string>{r.pays ? "rewardVideo:houseRewardCoins100"
                                                               : "rewardVideo:houseNoReward"});
        EXPECT_EQ(Watched("reward"), r.pays ? 1 : 0);
        // The closed video is followed by the next load.
        EXPECT_TRUE(AdMediation::IsRewardedVideoAvailable());
    }
}

TEST_F(AdMediationTest, AVideoThatDoesNotStartEndsEightSecondsLaterWithNoReward)
{
    presenter_.videoFill = false;
    StartAds();
    EXPECT_FALSE(AdMediation::IsRewardedVideoAvailable());
    Show show;
    show.Start();
    EXPECT_TRUE(presenter_.presented.empty());
    // 7.9 s is 474 frames and the next 0.2 s adds 12, so the two checks lie on either side of the
    // 480 frames that make 8 s.
    Seconds(7.9);
    EXPECT_TRUE(show.calls.empty());
    Seconds(0.2);
    EXPECT_EQ(show.calls, (std::vector<std::string>{"closed", "reward NoReward 0"}));
    // Shows that the time-out ends a show once only, with a single result event.
    Seconds(10.0);
    EXPECT_EQ(show.calls.size(), 2u);
    EXPECT_EQ(AdResults(), std::vector<std::string>{"rewardVideo:timeoutNoReward"});

    // Two shows 2 s apart: the first is told at once it was cancelled, and
    // its time-out leaves the second alone, which ends 8 s after its own
    // request.
    Show first, second;
    first.Start();
    Seconds(2.0);
    second.Start();
    EXPECT_EQ(first.calls, (std::vector<std::string>{"closed", "reward Cancelled 0"}));
    // Now 8.1 s after the first request but 6.1 s after the second. The 2 s that follow bring the
    // second to 8.1 s and end it.
    Seconds(6.1);
    EXPECT_TRUE(second.calls.empty()) << "the first request's time-out ended the second";
    Seconds(2.0);
    EXPECT_EQ(second.calls, (std::vector<std::string>{"closed", "reward NoReward 0"}));
    Seconds(3.0);
    EXPECT_EQ(first.calls.size(), 2u);
    EXPECT_EQ(second.calls.size(), 2u);

    // Without a rewarded unit nothing is ever available.
    presenter_.videoFill = true;
    // Fill is available again, so only the missing unit can keep the load from succeeding.
    AdMediation::rewardedAdUnitId.clear();
    AdMediation::_LoadAd();
    StepFrames(2);
    EXPECT_FALSE(AdMediation::IsRewardedVideoAvailable());
    EXPECT_EQ(AdMediation::GetRewardAmount("GetKey", 1), 1);
}

TEST_F(AdMediationTest, TheStoredAgeAndEveryLaterAgeReachTheSdk)
{
    engine::Prefs::SetInt(AgeEntry::KEY, 0);
    StartAds();
    EXPECT_FALSE(Sdk::IsAgeRestrictedUser().has_value()) << "no age entered: the flag stays unset";
    AgeEntry::onRefresh.Invoke(15);
    // 15 is restricted and 16 is not. An empty optional equals neither true nor false, so both
    // checks also prove that a value was passed on.
    EXPECT_EQ(Sdk::IsAgeRestrictedUser(), true);
    AgeEntry::onRefresh.Invoke(16);
    EXPECT_EQ(Sdk::IsAgeRestrictedUser(), false);

    // The last age passed on was 16, so true here can only come from _Init reading the stored 12.
    AdMediation::ResetForTesting();
    engine::Prefs::SetInt(AgeEntry::KEY, 12);
    AdMediation::_Init();
    EXPECT_EQ(Sdk::IsAgeRestrictedUser(), true);
    // Removes the stored age, so that later tests don't start with it.
    engine::Prefs::DeleteKey(AgeEntry::KEY);
}

TEST_F(AdMediationTest, AnInterstitialShowsWhenLoadedAndIsClosedOnceItReportsHidden)
{
    StartAds();
    ASSERT_TRUE(InterstitialAd::IsLoaded());
    ASSERT_TRUE(InterstitialAd::IsClosed());
    ASSERT_TRUE(InterstitialAd::ShowAd());
    EXPECT_EQ(presenter_.presented, std::vector<std::string>{"interstitial"});
    EXPECT_EQ(AdResults(), std::vector<std::string>{"Interstitial:Shown"});
    EXPECT_EQ(Watched("interstitial"), 1);
    EXPECT_EQ(AdsDebugger::lastInterResult, "");

    // A second show while it is up is refused with its reasons.
    EXPECT_FALSE(InterstitialAd::ShowAd());
    // Both reasons hold: the ad is still up, and showing it used up the loaded one. The reasons
    // are joined in the order in which they are checked.
    EXPECT_EQ(AdsDebugger::lastInterResult, "ShowAd() skipped because Ad already open Ad Not loaded");
    EXPECT_EQ(AdsDebugger::lastError, "NotShown Offline");
    EXPECT_EQ(AdResults().back(), "Interstitial:NotShown Offline");

    StepFrames(30);
    EXPECT_FALSE(InterstitialAd::IsClosed());
    Sdk::ReportHidden(Sdk::Format::Interstitial);
    EXPECT_FALSE(InterstitialAd::IsClosed()) << "the event comes with the next frame";
    // Closing is seen in this frame; the next interstitial is loaded over the two frames after it.
    StepFrames(1);
    EXPECT_TRUE(InterstitialAd::IsClosed());
    EXPECT_FALSE(InterstitialAd::adShowing);
    StepFrames(2);
    EXPECT_TRUE(InterstitialAd::IsLoaded()) << "the next one loads after the closing";
}

TEST_F(AdMediationTest, AFailedLoadRetriesAfterThirtySecondsOfflineAndNamesItsCode)
{
    presenter_.interstitialFill = false;
    StartAds();
    EXPECT_TRUE(InterstitialAd::failedToLoad);
    EXPECT_EQ(InterstitialAd::failedToLoadError, Sdk::NO_FILL);
    EXPECT_FALSE(InterstitialAd::ShowAd());
    EXPECT_EQ(AdsDebugger::lastInterResult, "ShowAd() skipped because Ad Not loaded");
    // A show refused after a failed load names the load's code, where the refusal in the test
    // above says NotShown.
    EXPECT_EQ(AdsDebugger::lastError, "LoadFailure (204) Offline");

    // Fill returning starts no load by itself. 29 s is still too early, and the next 1.5 s pass
    // the 30.
    presenter_.interstitialFill = true;
    Seconds(29.0);
    EXPECT_FALSE(InterstitialAd::IsLoaded());
    Seconds(1.5);
    ASSERT_TRUE(InterstitialAd::IsLoaded());

    // The failure's signal belongs to no interstitial: the next one shown
    // stays open until it reports hidden.
    ASSERT_TRUE(InterstitialAd::ShowAd());
    StepFrames(2);
    EXPECT_FALSE(InterstitialAd::IsClosed());
    Sdk::ReportHidden(Sdk::Format::Interstitial);
    StepFrames(1);
    EXPECT_TRUE(InterstitialAd::IsClosed());
}

TEST_F(AdMediationTest, OnlineTheRetryFollowsTheConnectivityTestByThreeSeconds)
{
    presenter_.interstitialFill = false;
    ZindleConnectivity::SetReachability(ZindleConnectivity::ReachableViaLocalAreaNetwork);
    // Nothing listens on this port, so the connectivity test fails quickly and the result is
    // "Offline" although a local network is reported.
    ZindleConnectivity::SetPingUri("http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/ping");
    StartAds();
    ASSERT_TRUE(InterstitialAd::failedToLoad);
    presenter_.interstitialFill = true;
    // The test answers (a failure) within a few frames; the retry 3 s later.
    const double from = engine::Time::UnscaledTimeAsDouble();
    ASSERT_TRUE(test::Pump([] { return InterstitialAd::IsLoaded(); }, 60 * 10));
    const double waited = engine::Time::UnscaledTimeAsDouble() - from;
    // At least 3 s rules out a retry straight after the answer, and less than 5 s rules out the
    // 30-second wait used without a network.
    EXPECT_GE(waited, 3.0);
    EXPECT_LT(waited, 5.0);

    // A refused show online: the connectivity word follows the test.
    InterstitialAd::ResetForTesting();
    InterstitialAd::interstitialAdUnitId = Sdk::HOUSE_INTERSTITIAL_UNIT;
    // The failure is set by hand, with a code of its own, so the refused show can be checked
    // without another load.
    InterstitialAd::failedToLoad = true;
    InterstitialAd::failedToLoadError = 7;
    presenter_.interstitialFill = false;
    platform::AnalyticsService::Reset();
    EXPECT_FALSE(InterstitialAd::ShowAd());
    EXPECT_EQ(AdsDebugger::lastError, "LoadFailure (7) ") << "stored before the test answers";
    // The event is held back until the connectivity word is known, while lastError above was
    // stored at once and ends in a space where the word belongs.
    ASSERT_TRUE(test::Pump([] { return !AdResults().empty(); }, 60 * 10));
    EXPECT_EQ(AdResults(), std::vector<std::string>{"Interstitial:LoadFailure (7) Offline"});
}

TEST_F(AdMediationTest, TheOverlayShowsOnlyOnceActivated)
{
    AdsDebugger::debugMode = false;
    AdsDebugger::getText = [] { return std::string("pacing"); };
    AdsDebugger::lastInterResult = "result";
    AdsDebugger::lastError = "error";
    EXPECT_EQ(AdsDebugger::Compose(), "result\nerror\n\npacing");

    // With no overlay to show, the call is remembered in debugMode, and an overlay made later
    // reads it when it starts.
    AdsDebugger::Activate(); // no overlay yet: the next one shows itself
    auto make = [] {
        engine::GameObject* root = engine::GameObject::Create("Overlay");
        engine::GameObject* child = engine::GameObject::Create("Text", root->transform());
        // The child text is added before AdsDebugger, so the overlay finds it and sets its own
        // text field.
        child->AddComponent<engine::Text>();
        return root->AddComponent<AdsDebugger>();
    };
    AdsDebugger* overlay = make();
    EXPECT_EQ(AdsDebugger::instance, overlay);
    StepFrames(1);
    EXPECT_TRUE(overlay->gameObject()->activeSelf());
    EXPECT_EQ(overlay->text->text(), "result\nerror\n\npacing");
    engine::Object::Destroy(overlay->gameObject());
    // Destruction takes effect with the frame, after which instance must no longer point to the
    // overlay.
    StepFrames(1);
    EXPECT_EQ(AdsDebugger::instance, nullptr);

    AdsDebugger::debugMode = false;
    AdsDebugger* hidden = make();
    StepFrames(1);
    EXPECT_FALSE(hidden->gameObject()->activeSelf());
    AdsDebugger::Activate();
    // An existing overlay is switched on at once, with no frame in between.
    EXPECT_TRUE(hidden->gameObject()->activeSelf());
    engine::Object::Destroy(hidden->gameObject());
    StepFrames(1);
    // These are static and outlive the test, so they are put back for the next one.
    AdsDebugger::debugMode = false;
    AdsDebugger::getText = nullptr;
}

TEST(AdSettings, ValuesAreCheckedForTheirForm)
{
    // 40 + 2 + 44 characters make the 86 of a valid key, with - and _ among those allowed.
    // Dropping one leaves 85, and adding "+" restores the length with a character that isn't
    // allowed.
    const std::string key86 = std::string(40, 'a') + "-_" + std::string(44, '7');
    struct Row {
        bool (*check)(std::string_view);
        std::string value;
        bool valid;
    };
    const std::vector<Row> rows{
        {AdSettings::IsValidSdkKey, key86, true},
        {AdSettings::IsValidSdkKey, key86.substr(1), false},
        {AdSettings::IsValidSdkKey, key86.substr(1) + "+", false},
        {AdSettings::IsValidNetworkAppKey, "0a1B2c3D", true},
        {AdSettings::IsValidNetworkAppKey, "0a1B2c3G", false},
        {AdSettings::IsValidNetworkAppKey, "0a1B2c3", false},
        {AdSettings::IsValidAdUnitId, "0123456789abcdef", true},
        {AdSettings::IsValidAdUnitId, "0123456789abcdeg", false},
        {AdSettings::IsValidAdUnitId, "0123456789abcdef0", false},
        {AdSettings::IsValidAdUnitId, "", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.check(r.value), r.valid) << r.value;
}

TEST_F(AdMediationTest, SettingsComeFromTheEnvironmentOrTheDataFolderElseTheHouseUnits)
{
    // The environment the tests run in may already hold these settings, and they would win over
    // the file and the house units.
    unsetenv(AdSettings::REWARDED_UNIT_SETTING);
    unsetenv(AdSettings::SDK_KEY_SETTING);
    EXPECT_EQ(AdSettings::RewardedAdUnitId(), Sdk::HOUSE_REWARDED_UNIT);
    EXPECT_FALSE(AdSettings::SdkKey());
    // The line break at the end of the file is not part of the value.
    test::WriteFile(engine::AppFolders::Data() / AdSettings::REWARDED_UNIT_FILE, "00112233aabbccdd\n");
    EXPECT_EQ(AdSettings::RewardedAdUnitId(), "00112233aabbccdd");
    // The environment wins; a value of the wrong form is ignored.
    setenv(AdSettings::REWARDED_UNIT_SETTING, "ffeeddccbbaa9988", 1);
    EXPECT_EQ(AdSettings::RewardedAdUnitId(), "ffeeddccbbaa9988");
    setenv(AdSettings::REWARDED_UNIT_SETTING, "not-a-unit", 1);
    // The file still holds a good unit, yet a malformed environment value leads to the house unit
    // and not back to the file.
    EXPECT_EQ(AdSettings::RewardedAdUnitId(), Sdk::HOUSE_REWARDED_UNIT);
    setenv(AdSettings::SDK_KEY_SETTING, "short", 1);
    EXPECT_FALSE(AdSettings::SdkKey());
    // Environment variables belong to the whole process, so they would carry over into tests that
    // run later.
    unsetenv(AdSettings::REWARDED_UNIT_SETTING);
    unsetenv(AdSettings::SDK_KEY_SETTING);
}

} // namespace
