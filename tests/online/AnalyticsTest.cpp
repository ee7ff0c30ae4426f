// The analytics layer over the desktop stand-ins of its services: the event
// vocabulary, the fan-out to the three services, the once-per-process
// reports, screen timing, resource flows and purchase reports.
#include "online/Analytics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/GameData.h"
#include "core/GameManager.h"
#include "core/Global.h"
#include "engine/base/Clock.h"
#include "online/ZindleConnectivity.h"
#include "platform/AnalyticsSdk.h"
#include "platform/AnalyticsService.h"
#include "platform/AttributionSdk.h"
#include "platform/CrashReportSdk.h"
#include "platform/ResourceFlowSdk.h"

namespace korvan {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// The tests set the clock to this instant or to a time counted from it, so ages and screen times
// come out as exact numbers whatever the machine's clock says.
const engine::UtcDateTime T0 = engine::Clock::FromFileTicks(133'000'000'000'000'000).value();

class AnalyticsTest : public ::testing::Test {
protected:
    // The services and the once-only marks of Analytics live as long as the process, so each test
    // starts by wiping them. The attribution SDK has to be started after its own reset, because
    // the reset takes the start away again.
    void SetUp() override
    {
        Analytics::ResetForTesting();
        platform::AnalyticsService::Reset();
        platform::AnalyticsSdk::Reset();
        platform::ResourceFlowSdk::Reset();
        platform::AttributionSdk::Reset();
        platform::CrashReportSdk::Reset();
        // The attribution SDK records what it is sent once started.
        platform::AttributionSdk::SetDeveloperKey("k");
        platform::AttributionSdk::InitSdk("k");
        // Starting the SDK leaves a record of its own in the queue. It is removed here so that
        // Attribution()[0] is the first event a test raises.
        platform::AttributionSdk::queue().Clear();
        engine::Clock::SetFixedUtcNow(T0);
        GameData::current = std::make_unique<GameData>();
    }
    // An empty optional hands the clock and the connectivity checks back to their real sources.
    // GameData::hasCoinDoubler is static, so dropping the current GameData does not restore it and
    // it needs its own line.
    void TearDown() override
    {
        Analytics::ResetForTesting();
        platform::AttributionSdk::Reset();
        engine::Clock::SetFixedUtcNow(std::nullopt);
        ZindleConnectivity::SetReachability(std::nullopt);
        ZindleConnectivity::SetPingUri(std::nullopt);
        GameData::current.reset();
        GameData::hasCoinDoubler = false;
    }

    // These three helpers return copies taken at the moment of the call. A copy stays valid after
    // a later reset or flush but does not see later events, so the tests call them again after
    // each step. Indexing an empty list is undefined, which is why several tests assert the size
    // first.
    static std::vector<Json> Engine() { return {platform::AnalyticsService::queue().records().begin(), platform::AnalyticsService::queue().records().end()}; }
    static std::vector<Json> Sdk() { return {platform::AnalyticsSdk::queue().records().begin(), platform::AnalyticsSdk::queue().records().end()}; }
    static std::vector<Json> Attribution() { return {platform::AttributionSdk::queue().records().begin(), platform::AttributionSdk::queue().records().end()}; }
    // The engine service's events as "name {data}" (data in key order).
    static std::vector<std::string> EngineEvents()
    {
        std::vector<std::string> out;
        // An event raised without parameters has no "data" member at all, and "-" stands for that,
        // as in "Bare -". The ordered JSON type keeps keys in the order they were added, so
        // comparing these texts also checks the key order.
        for (const Json& r : Engine())
            out.push_back(r["name"].get<std::string>() + " " + (r.contains("data") ? r["data"].dump() : "-"));
        return out;
    }
};

// A table of calls and the exact events each must produce. A renamed event, a renamed key or a
// changed key order fails here, so an intended change to the vocabulary has to be made in the
// table as well.
TEST_F(AnalyticsTest, EveryOperationRaisesItsNameWithItsKeysInOrder)
{
    // Costume ids are looked up through a replaceable function. This one knows index 3 only and
    // gives an empty text for the rest, which the last case relies on with index 99.
    Analytics::costumeIdAt.Set([](int i) { return i == 3 ? std::string("kv.costume.three") : std::string(); });
    struct Case {
        std::function<void()> raise;
        // One call may raise several events, and they are compared in the order they were raised.
        // GameOver and GameReplay each raise a second event, ThemeUsed, carrying the same type.
        std::vector<std::string> events; // name {data} as the engine service receives them
    };
    // Some rows pin a choice between values. A distance of 987.6 is cut to 987, not rounded to
    // 988. ThemeUsed with both flags set reports "Ghost". ReplayChallenge gives "Rejected" for
    // false and true, "Challenged" for true and true, and "Watched" for true and false.
    const std::vector<Case> cases = {
        {[] { Analytics::GameOver(987.6f, false, "New York"); },
         {R"(GameOver {"type":"Normal","travelled":987})", R"(ThemeUsed {"theme":"New York","type":"Normal"})"}},
        {[] { Analytics::GameOver(12.0f, true, "LA"); },
         {R"(GameOver {"type":"Ghost","travelled":12})", R"(ThemeUsed {"theme":"LA","type":"Ghost"})"}},
        {[] { Analytics::GameReplay("LA"); },
         {R"(GameOver {"type":"Replay"})", R"(ThemeUsed {"theme":"LA","type":"Replay"})"}},
        {[] { Analytics::ThemeUsed("LA", true, true); }, {R"(ThemeUsed {"theme":"LA","type":"Ghost"})"}},
        {[] { Analytics::CostumePartSelected(3, 2); }, {R"(CostumeSelected {"id":"kv.costume.three","location":2})"}},
        {[] { Analytics::PresentCollected(50); }, {R"(PresentCollected {"currency":"coins","ammount":50})"}},
        {[] { Analytics::PrizeAwarded(3, 1, true); },
         {R"(Prize {"costumeId":"kv.costume.three","location":1,"wasAvailable":true})"}},
        {[] { Analytics::WheelSpin("BoardWheel", 2); }, {R"(WheelSpin {"type":"BoardWheel","enhancements":2})"}},
        {[] { Analytics::ReviveScreenOption("SpendExistingKey"); }, {R"(ReviveScreen {"option":"SpendExistingKey"})"}},
        {[] { Analytics::HeadStartScreen("Magnet", "WatchAdForKey"); },
         {R"(HeadStartScreen {"type":"Magnet","option":"WatchAdForKey"})"}},
        {[] { Analytics::HatchedEgg(4); }, {R"(EggHatched {"tier":4})"}},
        {[] { Analytics::SharedReplay(true); }, {R"(ReplayShared {"type":"reshare"})"}},
        {[] { Analytics::SharedReplay(false); }, {R"(ReplayShared {"type":"new"})"}},
        {[] { Analytics::ReplayChallenge(false, true); }, {R"(ReplayChallenge {"result":"Rejected"})"}},
        {[] { Analytics::ReplayChallenge(true, true); }, {R"(ReplayChallenge {"result":"Challenged"})"}},
        {[] { Analytics::ReplayChallenge(true, false); }, {R"(ReplayChallenge {"result":"Watched"})"}},
        {[] { Analytics::AdvertisingEvent("Interstitial", "Shown"); }, {R"(Ad {"zone":"Interstitial","result":"Shown"})"}},
        {[] { Analytics::RewardAdSuccess("GetKey"); }, {R"(AdWatched {"type":"reward","id":"GetKey"})"}},
        {[] { Analytics::InterstitialAdSuccess(); }, {R"(AdWatched {"type":"interstitial"})"}},
        {[] { Analytics::IAPEvent("Purchased", "kv.coinpack.1"); }, {R"(IAP {"action":"Purchased","product":"kv.coinpack.1"})"}},
        {[] { Analytics::CoinsForProductEvent("Purchased", "deck.7", 300); },
         {R"(CoinsForProduct {"action":"Purchased","product":"deck.7","cost":300})"}},
        {[] { Analytics::SocialEvent("Twitter", "Follow"); }, {R"(SocialEvent {"network":"Twitter","action":"Follow"})"}},
        {[] { Analytics::xPromoResponded(true, "SkyKite"); }, {R"(xPromo {"game":"SkyKite","result":"Accepted"})"}},
        {[] { Analytics::ZindleScreenBanner("ZindleRush", true); },
         {R"(ZindleScreenBanner {"game":"ZindleRush","result":"Accepted"})"}},
        {[] { Analytics::GameOverBannerDisplayed("CoinReward"); }, {R"(GameOverBanner_shown {"banner":"CoinReward"})"}},
        {[] { Analytics::GameOverBanner("BuyOutAds", false); }, {R"(GameOverBanner {"banner":"BuyOutAds","result":"Declined"})"}},
        {[] { Analytics::NotificationOffer("promo", false); }, {R"(NotificationOffer {"offer":"promo","result":"Declined"})"}},
        {[] { Analytics::PopupOfferDismissed("starter", "Buy", true, 12, 3); },
         {R"(PopupOfferDismissed {"result":"accepted","label":"Buy","offer":"starter","timeInSeconds":12,"offer_and_result":"starter__accepted","template":3})"}},
        {[] { Analytics::_LogOnline("Online"); }, {R"(LogOnline {"value":"Online"})"}},
        {[] { Analytics::LogEvent("Bare"); }, {"Bare -"}},
        // An index outside the data set names no costume.
        {[] { Analytics::CostumePartSelected(99, 0); }, {R"(CostumeSelected {"id":"","location":0})"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // Emptying the queue before each call leaves only that call's events to compare. The other
        // two services are not read in this test, so their queues may grow.
        platform::AnalyticsService::Reset();
        cases[i].raise();
        EXPECT_EQ(EngineEvents(), cases[i].events) << "case " << i;
    }
}

// Sends one parameter of each kind through the common path and checks how each service receives
// it: the engine service as typed JSON, the SDK as a list of name, type and value, the attribution
// SDK as a map of texts.
TEST_F(AnalyticsTest, EachEventReachesTheThreeServicesInOrderWithTheirValueForms)
{
    Analytics::_LogEvent("Mixed-Event", {{"text-key", "abc"}, {"count", 7}, {"ratio", 0.5f}, {"flag", true}});
    ASSERT_EQ(Engine().size(), 1u);
    ASSERT_EQ(Sdk().size(), 1u);
    ASSERT_EQ(Attribution().size(), 1u);
    const Json engine = Engine()[0], sdk = Sdk()[0], attribution = Attribution()[0];
    // The order between services can be checked because "seq" is comparable across their queues.
    // Counters separate for each queue would say nothing about which service came first.
    EXPECT_LT(engine["seq"], sdk["seq"]);
    EXPECT_LT(sdk["seq"], attribution["seq"]);

    // Typed values, names unchanged.
    EXPECT_EQ(engine["name"], "Mixed-Event");
    // The ratio is 0.5 because a float holds it exactly. A value such as 0.1f, widened to double,
    // would print as 0.10000000149011612 and make the expected text harder to read.
    EXPECT_EQ(engine["data"].dump(), R"({"text-key":"abc","count":7,"ratio":0.5,"flag":true})");
    // '_' for '-'; yes/no as 1 or 0.
    EXPECT_EQ(sdk["name"], "Mixed_Event");
    // The SDK form has no yes/no type, so the flag arrives as a "long". Both the event name and
    // the parameter names have their hyphens replaced.
    EXPECT_EQ(sdk["parameters"].dump(),
              R"([{"name":"text_key","type":"string","value":"abc"},{"name":"count","type":"long","value":7},)"
              R"({"name":"ratio","type":"double","value":0.5},{"name":"flag","type":"long","value":1}])");
    // Texts, names unchanged.
    EXPECT_EQ(attribution["name"], "Mixed-Event");
    // In this map numbers and flags are texts too: 7 becomes "7" and true becomes "True" with a
    // capital T, the same form KVP::GetString gives.
    EXPECT_EQ(attribution["values"].dump(), R"({"text-key":"abc","count":"7","ratio":"0.5","flag":"True"})");
}

// Covers the two edges of parameter handling: no parameters at all, and one whose kind is not
// recognised.
TEST_F(AnalyticsTest, AnEventWithoutParametersAndAParameterOfNoKnownKind)
{
    Analytics::LogEvent("Plain");
    EXPECT_FALSE(Engine()[0].contains("data"));
    EXPECT_FALSE(Sdk()[0].contains("parameters"));
    EXPECT_EQ(Attribution()[0]["values"], Json::object()) << "attribution gets an empty map";

    platform::AnalyticsService::Reset();
    platform::AnalyticsSdk::Reset();
    // The attribution queue is only cleared here. A full reset would also undo the start made in
    // SetUp, and the next event would not be recorded as the test expects.
    platform::AttributionSdk::queue().Clear();
    Analytics::KVP odd("odd", 1);
    // The constructor always sets a valid kind, so an unknown one has to be forced in afterwards.
    // Each service then leaves out that parameter alone: the event still goes out with "kept".
    odd.type = static_cast<Analytics::KVP::Type>(9);
    Analytics::_LogEvent("Odd", {{"kept", 1}, odd});
    EXPECT_EQ(Engine()[0]["data"].dump(), R"({"kept":1})");
    EXPECT_EQ(Sdk()[0]["parameters"].size(), 1u);
    EXPECT_EQ(Attribution()[0]["values"].dump(), R"({"kept":"1"})");
}

// An amount of zero or less is dropped before anything is sent, so neither the flow service nor
// the three event services see it. Both directions are tried: a gain of 0 and a spend of -5.
TEST_F(AnalyticsTest, ResourceFlowsNeedAPositiveAmount)
{
    Analytics::GainResource("coins", 0, "present", "daily");
    Analytics::SpendResource("coins", -5, "shop", "deck");
    EXPECT_TRUE(Engine().empty());
    EXPECT_TRUE(Sdk().empty());
    EXPECT_TRUE(Attribution().empty());
    EXPECT_TRUE(platform::ResourceFlowSdk::queue().records().empty());

    // A valid amount produces two things: a flow record, where spending is a "sink", and an
    // ordinary event with the resource in its name. That name contains a hyphen, so the SDK
    // receives it as "SpendResource_coins".
    Analytics::SpendResource("coins", 300, "shop", "deck");
    const Json flow = platform::ResourceFlowSdk::queue().records().back();
    EXPECT_EQ(flow["flow"], "sink");
    EXPECT_EQ(flow["amount"], 300);
    EXPECT_EQ(EngineEvents(), std::vector<std::string>{R"(SpendResource-coins {"type":"shop","id":"deck","count":300})"});
    EXPECT_EQ(Sdk()[0]["name"], "SpendResource_coins");
    EXPECT_EQ(Attribution()[0]["name"], "SpendResource-coins");
}

TEST_F(AnalyticsTest, StartupCountsWholeWeeksOncePerProcess)
{
    GameData::hasCoinDoubler = true;
    // Thirteen days are one whole week and six days over, so the age is reported as 1. The second
    // call would give 14 weeks and 1 coin, so it could not be mistaken for the first.
    Analytics::LogStartup(T0 - 13 * 24h, 250);
    Analytics::LogStartup(T0 - 100 * 24h, 1); // a second start-up report is not sent
    ASSERT_EQ(EngineEvents(),
              std::vector<std::string>{
                  R"(Startup {"saveAgeInWeeks":1,"coinsInBank":250,"iapAnything":false,"adsPurchased":false,)"
                  R"("coinDoublerPurchased":true,"distanceDoublerPurchased":true})"});
    // Index 4 is the fifth parameter, coinDoublerPurchased, counted from saveAgeInWeeks at 0. A
    // parameter inserted before it moves this index.
    EXPECT_EQ(Sdk()[0]["parameters"][4]["value"], 1) << "yes/no reaches the SDK as 1";
    EXPECT_EQ(Attribution()[0]["values"]["iapAnything"], "False");

    // The ages lie on both sides of the first week: one hour short of seven days is still 0 and
    // exactly seven days is 1. The negative age puts the save 20 days in the future, where plain
    // division would give -2, and 0 is reported.
    const std::vector<std::pair<engine::Ticks, int>> ages = {
        {6 * 24h + 23h, 0}, {7 * 24h, 1}, {-(20 * 24h), 0} /* a clock set back */};
    for (const auto& [age, weeks] : ages) {
        // This reopens the once-per-process report. Without it LogStartup would send nothing, and
        // at(0) would throw on the empty list.
        Analytics::ResetForTesting();
        platform::AnalyticsService::Reset();
        Analytics::LogStartup(T0 - age, 0);
        EXPECT_EQ(Engine().at(0)["data"]["saveAgeInWeeks"], weeks);
    }
}

// Two calls in a row leave one event. The state is worked out inside LogOnline, so reachability
// has to be set before the first call.
TEST_F(AnalyticsTest, OnlineStateIsLoggedOncePerProcess)
{
    ZindleConnectivity::SetReachability(ZindleConnectivity::NotReachable);
    Analytics::LogOnline();
    Analytics::LogOnline();
    EXPECT_EQ(EngineEvents(), std::vector<std::string>{R"(LogOnline {"value":"Offline"})"});

    // A network without a server to answer the test counts as offline.
    Analytics::ResetForTesting();
    platform::AnalyticsService::Reset();
    // Being reachable over a local network is not enough to be logged as "Online"; the ping test
    // has to succeed too.
    ZindleConnectivity::SetReachability(ZindleConnectivity::ReachableViaLocalAreaNetwork);
    ZindleConnectivity::SetPingUri("");
    Analytics::LogOnline();
    EXPECT_EQ(EngineEvents(), std::vector<std::string>{R"(LogOnline {"value":"Offline"})"});
}

// Opening a screen reports the one being left, with its time on screen, the screen before it and
// the one that follows. The clock is moved by hand between the calls, so the durations are exact.
TEST_F(AnalyticsTest, ScreenTimingReportsTheScreenLeftAndSkipsBackgroundTime)
{
    Analytics::OpenScreen("A");
    engine::Clock::SetFixedUtcNow(T0 + 200ms);
    // B replaces nothing because only 200 ms have passed since A opened. When C opens at 5 s, the
    // report is still about A with all 5 seconds, and B appears in no event.
    Analytics::OpenScreen("B"); // within 0.25 s: A stays timed
    engine::Clock::SetFixedUtcNow(T0 + 5s);
    Analytics::OpenScreen("C");
    Analytics::OpenScreen("C"); // the same screen again changes nothing
    EXPECT_EQ(EngineEvents(),
              std::vector<std::string>{R"(Screen {"name":"A","timeSpent":5,"previous":"nil","next":"C"})"});

    // 40 s after C opened, 30 of them in the background: 10 s count.
    engine::Clock::SetFixedUtcNow(T0 + 8s);
    // The pause is taken from GameManager's notice, while the sending of queues further down
    // listens to Global's. C opens at 5 s and D at 45 s, which makes 40 s, less the pause from 8 s
    // to 38 s.
    GameManager::onApplicationPause.Invoke(true);
    engine::Clock::SetFixedUtcNow(T0 + 38s);
    GameManager::onApplicationPause.Invoke(false);
    engine::Clock::SetFixedUtcNow(T0 + 45s);
    // Only the service's queue is emptied. The screen history is held by Analytics and survives,
    // so the next report still names A as the previous screen.
    platform::AnalyticsService::Reset();
    Analytics::OpenScreen("D");
    EXPECT_EQ(EngineEvents(),
              std::vector<std::string>{R"(Screen {"name":"C","timeSpent":10,"previous":"A","next":"D"})"});
}

// A purchase goes to the engine service as a transaction record and to the attribution SDK as its
// purchase event, but only if the receipt can be read completely.
TEST_F(AnalyticsTest, PurchasesAreReportedOnlyWithACompleteReceipt)
{
    // The receipt is JSON whose "Payload" is a text that itself holds JSON, hence the escaped
    // quotes. It takes two parsing steps to reach the signature.
    const std::string good = R"({"TransactionID":"T-1","Payload":"{\"signature\":\"SIG\"}"})";
    Analytics::Transaction("kv.coinpack.1", 0.99, "EUR", good);
    ASSERT_EQ(Engine().size(), 1u);
    // The expected record borrows "seq" from the actual one, since that running number is not the
    // subject here. Comparing the dumped texts checks that no other member is present and that the
    // order is right.
    EXPECT_EQ(Engine()[0].dump(),
              Json({{"seq", Engine()[0]["seq"]}, {"kind", "transaction"}, {"productId", "kv.coinpack.1"}, {"price", 0.99},
                    {"currency", "EUR"}, {"receipt", "T-1"}, {"signature", "SIG"}})
                  .dump());
    EXPECT_EQ(Attribution()[0]["name"], platform::AttributionSdk::EVENT_PURCHASE);
    EXPECT_EQ(Attribution()[0]["values"].dump(),
              R"({"currency":"EUR","revenue":"0.99","quantity":"1","content_id":"kv.coinpack.1"})");

    platform::AttributionSdk::queue().Clear();
    // The signature here is the number 5. The key exists, so the purchase still counts as
    // complete, unlike the last receipt in the loop below, which has no signature key and is
    // dropped.
    Analytics::Transaction("korvan.removeads", 2.0, "USD",
                           R"({"TransactionID":"T-2","Payload":"{\"signature\":5}"})");
    EXPECT_EQ(Engine().back()["signature"], "") << "a signature that is not a text is empty";
    EXPECT_EQ(Attribution()[0]["values"]["revenue"], "2.00");

    platform::AnalyticsService::Reset();
    platform::AttributionSdk::queue().Clear();
    // Each receipt fails at one point: not JSON, not an object, a missing TransactionID or
    // Payload, a payload that is not JSON, or one without a signature. The queues are emptied once
    // before the loop, so after a failure the later receipts fail as well.
    for (const char* receipt : {"", "not json", "[1]", "{}", R"({"TransactionID":"T"})",
                                R"({"Payload":"{\"signature\":\"S\"}"})", R"({"TransactionID":"T","Payload":"nope"})",
                                R"({"TransactionID":"T","Payload":"{\"other\":1}"})"}) {
        Analytics::Transaction("p", 1.0, "EUR", receipt);
        EXPECT_TRUE(Engine().empty()) << receipt;
        EXPECT_TRUE(Attribution().empty()) << receipt;
    }
}

TEST_F(AnalyticsTest, FlushAndTheApplicationNoticesSendTheQueuesAsJsonLines)
{
    // One replay raises two events, GameOver and ThemeUsed, which gives the two lines expected in
    // the file.
    Analytics::GameReplay("LA");
    Analytics::Flush();
    EXPECT_TRUE(platform::AnalyticsService::queue().records().empty());
    // The queue's file is read back with one JSON document per line. The count of two also
    // requires that no lines from an earlier test are left in it.
    std::ifstream in(platform::AnalyticsService::queue().path());
    std::vector<Json> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(Json::parse(line));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["name"], "GameOver");
    EXPECT_EQ(lines[1]["data"]["type"], "Replay");
    // The SDK sends its own batches; the rest waits for the next notice.
    EXPECT_EQ(platform::AnalyticsSdk::queue().records().size(), 2u);

    Analytics::Setup();
    Analytics::Setup(); // once: one send per notice
    Analytics::LogEvent("Later");
    // Only the change into the background sends. Sending on the way back is ruled out by the event
    // "Later", which is still waiting after this notice.
    Global::onApplicationPause.Invoke(false);
    EXPECT_EQ(platform::AnalyticsService::queue().records().size(), 1u) << "coming back sends nothing";
    Global::onApplicationPause.Invoke(true);
    EXPECT_TRUE(platform::AnalyticsService::queue().records().empty());
    EXPECT_TRUE(platform::AnalyticsSdk::queue().records().empty());
    // The count runs on over all sends: two from the Flush above and one for "Later". Quitting
    // then adds "AtQuit" and makes it four.
    EXPECT_EQ(platform::AnalyticsService::queue().sent(), 3u);
    Analytics::LogEvent("AtQuit");
    Global::onApplicationQuit.Invoke();
    EXPECT_EQ(platform::AnalyticsService::queue().sent(), 4u);
    EXPECT_TRUE(platform::ResourceFlowSdk::IsInitialized());
}

// LogException accepts either an exception object or a plain text. For an object the report
// carries its readable type name, namespace included, next to its message.
TEST_F(AnalyticsTest, CaughtErrorsGoToTheCrashReporter)
{
    Analytics::LogException(std::runtime_error("disk full"), true);
    Analytics::LogException("time.dat not written", false);
    const auto& records = platform::CrashReportSdk::queue().records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["type"], "std::runtime_error");
    EXPECT_EQ(records[0]["message"], "disk full");
    EXPECT_EQ(records[0]["fatal"], false) << "the fatal flag is not passed on";
    EXPECT_EQ(records[1]["message"], "time.dat not written");
}

// Needs no fixture, since a KVP converts its own value and touches no service.
TEST(AnalyticsKVP, ConvertsBetweenKinds)
{
    using KVP = Analytics::KVP;
    EXPECT_EQ(KVP("k", 0.1f).GetString(), "0.1");
    EXPECT_EQ(KVP("k", -3).GetString(), "-3");
    EXPECT_EQ(KVP("k", false).GetString(), "False");
    EXPECT_EQ(KVP("k", 2.9f).GetInt(), 2);
    // 1e30 is far outside the 32-bit range, where a plain cast from float is undefined. The
    // conversion stops at the largest int32 value instead.
    EXPECT_EQ(KVP("k", 1e30f).GetInt(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(KVP("k", "12").GetInt(), 12);
    // A text counts as a number only if all of it can be read. "12x" gives 0, not the leading 12.
    EXPECT_EQ(KVP("k", "12x").GetInt(), 0);
    // Texts are read as yes/no without regard to case, so the "True" that GetString writes would
    // also be read back as true.
    EXPECT_TRUE(KVP("k", "TRUE").GetBool());
    EXPECT_FALSE(KVP("k", 0).GetBool());
    // A string literal converts to bool more readily than to std::string in C++. This guards the
    // constructor choice: without one taking the literal as text, "x" would become a BOOLEAN.
    EXPECT_EQ(KVP("k", "x").type, KVP::Type::STRING);
    EXPECT_EQ(KVP("k", true).type, KVP::Type::BOOLEAN);
    EXPECT_EQ(Analytics::sdk_safe("a-b-c_d"), "a_b_c_d");
}

} // namespace
} // namespace korvan
