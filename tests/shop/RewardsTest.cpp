// Presents, the prize wheels' spins and the reward chests, on the shipped
// item data sets and a fresh save with the clock pinned.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "engine/base/Clock.h"
#include "engine/base/SeededRandom.h"
#include "shop/ItemPrize.h"
#include "shop/PresentOffer.h"
#include "shop/PrizeWheel.h"
#include "shop/PrizeWheelSpin.h"
#include "shop/RewardChest.h"
#include "shop/RewardChestManager.h"
#include "shop/ShopTestSupport.h"

namespace korvan {
namespace {

using namespace std::chrono_literals;
using engine::Clock;

// 2026-12-01 10:00 UTC, local time = UTC.
const engine::UtcDateTime START = std::chrono::sys_days{std::chrono::year{2026} / 12 / 1} + 10h;

// Serves the tests that touch the save, the clock or the chest manager. Those that only turn a
// PrizeWheel use plain TEST, since the wheel is a local object driven by explicit frame times.
class RewardsTest : public testing::ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        Clock::SetFixedUtcNow(START);
        // With a zero offset local midnight is also UTC midnight, so the season tests can count
        // days from START.
        Clock::SetFixedLocalOffset(0s);
        // The manager is one instance shared by the tests. It is reset after the clock is pinned,
        // so a date it takes from the clock starts from START.
        RewardChestManager::instance().ResetForTests();
    }
    void TearDown() override
    {
        GameData::presentClockOffset = nullptr;
        GameData::presentClockVerified = nullptr;
        RewardChestManager::onChestAdded = nullptr;
        RewardChestManager::onChestRemoved = nullptr;
        // The hooks are removed before this reset, so it cannot call a lambda whose captured
        // locals ended with the test body.
        RewardChestManager::instance().ResetForTests();
        Clock::SetFixedUtcNow(std::nullopt);
        Clock::SetFixedLocalOffset(std::nullopt);
        ShopTest::TearDown();
    }
    // Collects the present due now and expects a daily one, since an Item offer is the season's.
    // The expectation does not stop the test, so a missing offer yields a default one instead of
    // dereferencing an empty optional.
    static PresentOffer CollectDaily(engine::SeededRandom& random)
    {
        auto offer = PresentOffer::TryGet(random);
        EXPECT_TRUE(offer && offer->type != PresentOffer::Type::Item);
        if (offer)
            offer->Collect(random);
        return offer.value_or(PresentOffer{});
    }
};

TEST_F(RewardsTest, TheDailyPresentComesEverySixHoursOverDaysAndAClockMovedBackNeverBringsItEarly)
{
    engine::SeededRandom random(7);
    const PresentOffer first = CollectDaily(random);
    EXPECT_EQ(first.type, PresentOffer::Type::Coin);
    EXPECT_EQ(first.value, 100);
    EXPECT_EQ(GameData::GetTotalCoinCount(), 100);
    EXPECT_FALSE(PresentOffer::TryGet(random));

    // Over three simulated days: due exactly 6 hours after each one, not at midnight.
    for (int i = 0; i < 12; ++i) {
        // The first present is taken at 10:00, so the next fall due at 16:00, 22:00 and 04:00.
        // Twelve rounds cover 72 hours and cross midnight three times.
        Clock::Advance(6h - 1s);
        EXPECT_FALSE(GameData::EligibleForPresentForDay()) << "present " << i;
        Clock::Advance(1s);
        ASSERT_TRUE(GameData::EligibleForPresentForDay()) << "present " << i;
        CollectDaily(random);
    }
    EXPECT_EQ(GameData::GetPresentsCollected(), 13);

    // The clock moved back two days and not checked yet: it may be the
    // device that is behind, so the stamp is kept and nothing is due before
    // the clock is 6 hours past it again.
    Clock::Advance(-48h);
    // The reported wait is capped at 6 hours although the present is really due 54 hours from
    // here: 48 to get back to the stamp and 6 beyond it. The steps below add up to exactly that,
    // 6h + (48h - 1s) + 1s.
    EXPECT_EQ(GameData::TimeToNextPresent(), engine::Ticks(6h));
    Clock::Advance(6h);
    EXPECT_FALSE(GameData::EligibleForPresentForDay());
    Clock::Advance(48h - 1s);
    EXPECT_FALSE(GameData::EligibleForPresentForDay());
    Clock::Advance(1s);
    EXPECT_TRUE(GameData::EligibleForPresentForDay());

    // On a verified clock a stamp ahead of now was made while the device ran
    // ahead: the wait is 6 hours from now, not two days and 6 hours.
    CollectDaily(random);
    Clock::Advance(-48h);
    GameData::presentClockVerified = [] { return true; };
    // This look also has to bring the stamp back to now. If the stamp stayed ahead, each later
    // query would start the 6 hours again and the present would not come due below.
    EXPECT_EQ(GameData::TimeToNextPresent(), engine::Ticks(6h));
    Clock::Advance(6h);
    EXPECT_TRUE(GameData::EligibleForPresentForDay());

    // The time server's offset counts: a device 7 hours slow still sees its present due.
    CollectDaily(random);
    // The present was collected a moment ago by the device clock. The offset puts the corrected
    // time 7 hours later, which is past the 6-hour wait.
    GameData::presentClockOffset = [] { return engine::Ticks(7h); };
    EXPECT_TRUE(GameData::EligibleForPresentForDay());
}

TEST_F(RewardsTest, TheSeasonDayEndsAtMidnightOfTheCorrectedClock)
{
    GameData::purchaseServices.usingPresents = [] { return true; };
    GameData::purchaseServices.presentsSeasonIdentifier = [] { return int64_t{42}; };
    engine::SeededRandom random(5);
    ASSERT_TRUE(GameData::EligibleForPresentForSeason());
    // Created directly because TryGet would offer the daily present first, which is also due on a
    // fresh save.
    PresentOffer::CreateSeason().Collect(random);
    EXPECT_FALSE(GameData::EligibleForPresentForSeason());
    // The device clock set a day ahead; the time server says it is still today.
    Clock::Advance(24h);
    // The offset cancels the advance, so the corrected time is again 10:00 on the first day.
    GameData::presentClockOffset = [] { return engine::Ticks(-24h); };
    EXPECT_FALSE(GameData::EligibleForPresentForSeason()) << "not before the real midnight";
    // With no offset hook the device clock counts as it is: 10:00 on the second day, ten hours
    // past midnight.
    GameData::presentClockOffset = nullptr;
    EXPECT_TRUE(GameData::EligibleForPresentForSeason()) << "by the device clock alone it would be tomorrow";
}

TEST_F(RewardsTest, LaterDailyPresentsAreOneOrTwoKeysAboutHalfTheTimeElse25To75Coins)
{
    engine::SeededRandom random(11);
    std::set<int32_t> keys, coins;
    int keyPresents = 0;
    for (int i = 0; i < 2000; ++i) {
        // The count starts at 1, because a count of 0 gives the fixed first present and would put
        // 100 among the coin values.
        const PresentOffer p = PresentOffer::CreateDaily(1 + i, random);
        (p.type == PresentOffer::Type::Key ? keys : coins).insert(p.value);
        keyPresents += p.type == PresentOffer::Type::Key;
    }
    // Comparing whole sets checks two things: no other amount turns up, and each listed amount
    // does.
    EXPECT_EQ(keys, (std::set<int32_t>{1, 2}));
    EXPECT_EQ(coins, (std::set<int32_t>{25, 50, 75}));
    // For 2000 even draws the standard deviation of the share is about 0.011, so 0.05 leaves more
    // than four of them. The seed is fixed, so the outcome repeats from run to run.
    EXPECT_NEAR(keyPresents / 2000.0, 0.5, 0.05);
    EXPECT_EQ(PresentOffer::CreateDaily(0, random).value, 100);

    // The doubler collects once more: the coins again, and one more present counted.
    PresentOffer fifty;
    // A default offer pays coins, so the value is all that needs setting. Collect has no guard
    // against a second call: each one pays 50 and counts one present.
    fifty.value = 50;
    fifty.Collect(random);
    fifty.Collect(random);
    EXPECT_EQ(GameData::GetTotalCoinCount(), 100);
    EXPECT_EQ(GameData::GetPresentsCollected(), 2);
}

TEST_F(RewardsTest, TheSeasonPresentFollowsTheStreakAndAMissedDayStartsItAgain)
{
    GameData::purchaseServices.usingPresents = [] { return true; };
    GameData::purchaseServices.presentsSeasonIdentifier = [] { return int64_t{42}; };
    engine::SeededRandom random(3);
    CollectDaily(random); // the daily present comes first
    // Takes the season present and fails if TryGet offers anything else. A daily present that is
    // due must be collected beforehand, because TryGet would return that one instead.
    auto collectSeason = [&] {
        auto offer = PresentOffer::TryGet(random);
        EXPECT_TRUE(offer && offer->type == PresentOffer::Type::Item);
        return offer ? offer->Collect(random) : PresentOffer::ItemResult{};
    };
    struct Day {
        size_t prizes;
        ItemPrize::Type first;
    };
    // Prizes by streak day: one deck, one costume set, three prizes starting with a deck, one
    // special board.
    const Day days[] = {{1, ItemPrize::Type::BoardDeck}, {1, ItemPrize::Type::CostumeSet},
                        {3, ItemPrize::Type::BoardDeck}, {1, ItemPrize::Type::SpecialBoard}};
    for (const Day& day : days) {
        const auto result = collectSeason();
        ASSERT_EQ(result.prizes.size(), day.prizes);
        EXPECT_EQ(result.prizes[0].type, day.first);
        // An offer is acceptable here only when the daily present is due; any other offer would be
        // a second season present on the same day.
        EXPECT_FALSE(PresentOffer::TryGet(random) && !GameData::EligibleForPresentForDay())
            << "one season present a day";
        Clock::Advance(24h);
        // A day later the 6-hour daily present is due too, and it has to be cleared before the
        // next round can reach the season one.
        if (GameData::EligibleForPresentForDay())
            CollectDaily(random);
    }
    EXPECT_TRUE(collectSeason().prizes.empty()) << "from the fifth day the present gives nothing";
    // An empty prize list would also come from a missing offer, so the count shows that the fifth
    // present really was collected.
    EXPECT_EQ(GameData::GetPresentsForSeasonCollected(), 5);

    // Collecting on day five and again on day eight leaves days six and seven without a present,
    // which breaks the streak.
    Clock::Advance(72h); // days missed
    if (GameData::EligibleForPresentForDay())
        CollectDaily(random);
    const auto again = collectSeason();
    // Day three also begins with a deck, so the single prize is what shows that the streak is back
    // at day one.
    ASSERT_EQ(again.prizes.size(), 1u);
    EXPECT_EQ(again.prizes[0].type, ItemPrize::Type::BoardDeck);
    EXPECT_TRUE(GameData::GetBoardPartUnlocked(again.prizes[0].itemIndex, 0)) << "the prize is unlocked";
}

TEST(PrizeWheelAngles, TheSegmentUnderTheArmFollowsTheWheelsAngle)
{
    struct Case {
        float wheel, arm;
        float progression;
        int segment;
    };
    // Progression is (wheel - arm) / 45 + 0.5, wrapped into 0 to 8, and the segment is its whole
    // part. The half centres segment 0 under the arm: 10 gives 0.722, while -30 counts as 330 and
    // gives 7.833. The edge lies at 22.5 degrees, hence the cases at 22.4 and 22.6. At 359.9 the
    // sum is 8.498, which wraps to 0.498.
    const Case cases[] = {
        {10, 0, 0.722f, 0},   {330, 0, 7.833f, 7}, {100, 90, 0.722f, 0}, {60, 90, 7.833f, 7},
        {22.4f, 0, 0.998f, 0}, {22.6f, 0, 1.002f, 1}, {-45, 0, 7.5f, 7},  {405, 0, 1.5f, 1},
        {180, 0, 4.5f, 4},    {359.9f, 0, 0.498f, 0},
    };
    PrizeWheel wheel;
    wheel.prizes = {"a", "b", "c", "d", "e", "f", "g", "h"};
    for (const Case& c : cases) {
        // SegmentAt reads the arm from the wheel, while Progression gets it as an argument.
        wheel.armAngle = c.arm;
        EXPECT_NEAR(PrizeWheel::Progression(c.wheel, c.arm, 8), c.progression, 0.002f) << c.wheel;
        EXPECT_EQ(wheel.SegmentAt(c.wheel), c.segment) << c.wheel;
    }
}

TEST(PrizeWheelSpins, AReleaseLaunchesOnlyAboveFiveAndAtMostTenAndRestsWhereItWasPromised)
{
    PrizeWheel wheel;
    wheel.prizes = {"a", "b", "c", "d", "e", "f", "g", "h"};
    wheel.SetEnabled(true);
    // The limit itself is not enough: 5.0 is refused here and 5.01 launches at the end of the
    // test.
    EXPECT_FALSE(wheel.Launch(5.0f, 0.5f));
    EXPECT_FALSE(wheel.spinLaunched);
    // A drag: 30 degrees in the last frame launches at the cap, sign kept.
    wheel.Drag(0);
    wheel.Drag(-10);
    wheel.Drag(-40);
    std::string result;
    int begun = 0;
    wheel.onSpinBegun = [&] { ++begun; };
    wheel.onSpinResult = [&](const std::string& id) { result = id; };
    ASSERT_TRUE(wheel.Release(0.5f));
    EXPECT_FLOAT_EQ(wheel.spinSpeed, -10.0f);
    EXPECT_EQ(begun, 1);
    // The resting angle is fixed at launch, before a single frame has run. A saved spin depends on
    // this, since it stores the angle to land on the same segment after a restart.
    ASSERT_TRUE(wheel.restingAngle);
    const float promised = *wheel.restingAngle;
    // The frame limit turns a spin that does not end into a failure instead of a hang.
    for (int i = 0; i < 60 * 60 && result.empty(); ++i)
        wheel.Update(PrizeWheel::NOMINAL_FRAME);
    ASSERT_FALSE(result.empty()) << "the spin ends";
    EXPECT_NEAR(wheel.wheelAngle, promised, 0.01f);
    EXPECT_EQ(result, wheel.prizes[static_cast<size_t>(wheel.SegmentAt(promised))]);
    EXPECT_FALSE(wheel.enabled) << "no more updates until the result is seen";

    PrizeWheel slow;
    slow.prizes = wheel.prizes;
    slow.SetEnabled(true);
    EXPECT_TRUE(slow.Launch(5.01f, 0.0f));
}

// Each segment passing the arm ticks once, higher the faster the wheel
// turns, and kicks the arm against the spin; at rest the arm is at its place.
TEST(PrizeWheelSpins, EverySegmentPassingTheArmTicksOnceAtThePitchOfTheSpeedAndKicksTheArm)
{
    // The pitch is 0.9 plus 0.02 for each unit of speed, sign ignored, and stops at 1.1: a speed
    // of -5 gives 1.0, while 40 would reach 1.7 and is held.
    EXPECT_FLOAT_EQ(PrizeWheel::TickPitch(0.0f), 0.9f);
    EXPECT_FLOAT_EQ(PrizeWheel::TickPitch(-5.0f), 1.0f);
    EXPECT_FLOAT_EQ(PrizeWheel::TickPitch(10.0f), 1.1f);
    EXPECT_FLOAT_EQ(PrizeWheel::TickPitch(40.0f), 1.1f) << "held at the top";

    PrizeWheel wheel;
    wheel.prizes = {"a", "b", "c", "d", "e", "f", "g", "h"};
    // With arm and wheel both at 90 the difference is zero, so the spin starts from the middle of
    // segment 0.
    wheel.armAngle = 90.0f;
    wheel.wheelAngle = 90.0f;
    wheel.SetEnabled(true);
    std::vector<float> pitches;
    std::vector<int> ticked;
    wheel.onTick = [&](int index) { ticked.push_back(index); };
    wheel.onTickSound = [&](float pitch) { pitches.push_back(pitch); };
    // This frame before the launch takes up the tick for the segment already under the arm. The
    // count further down subtracts it.
    wheel.Update(PrizeWheel::NOMINAL_FRAME);
    ASSERT_EQ(pitches.size(), 1u) << "the segment first under the arm";
    ASSERT_TRUE(wheel.Launch(10.0f, 0.5f));
    float turned = 0.0f, last = wheel.wheelAngle, kickWhileFast = 0.0f;
    bool done = false;
    wheel.onSpinResult = [&](const std::string&) { done = true; };
    for (int i = 0; i < 60 * 60 && !done; ++i) {
        wheel.Update(PrizeWheel::NOMINAL_FRAME);
        float step = wheel.wheelAngle - last;
        // Undoes the wrap at 360 degrees: a move from 355 to 5 reads as -350 and becomes 10. The
        // wheel turns forward here, so a large negative step can only be a wrap.
        if (step < -180.0f)
            step += 360.0f;
        turned += step;
        last = wheel.wheelAngle;
        // The kick is sampled only at speed, so the arm's movement while the wheel slows to rest
        // does not count.
        if (wheel.spinSpeed > 5.0f)
            kickWhileFast = std::max(kickWhileFast, wheel.armRotation - wheel.armAngle);
    }
    ASSERT_TRUE(done);
    // One tick a segment passed (45 degrees each), no more.
    EXPECT_NEAR(static_cast<float>(pitches.size() - 1), std::floor(turned / 45.0f), 1.0f);
    EXPECT_EQ(pitches.size(), ticked.size());
    // Index 1 is the first tick of the spin, as index 0 belongs to the frame before the launch.
    EXPECT_GT(pitches[1], pitches.back()) << "the first ticks of the spin are the highest";
    EXPECT_GE(pitches.back(), 0.9f);
    EXPECT_GT(kickWhileFast, 5.0f) << "the arm kicks with the spin's sign";
    EXPECT_NEAR(wheel.armRotation, wheel.armAngle, 24.0f);

    // Spun the other way, the arm kicks the other way.
    PrizeWheel back;
    back.prizes = wheel.prizes;
    back.SetEnabled(true);
    ASSERT_TRUE(back.Launch(-10.0f, 0.5f));
    float kick = 0.0f;
    for (int i = 0; i < 30; ++i) {
        back.Update(PrizeWheel::NOMINAL_FRAME);
        kick = std::min(kick, back.armRotation - back.armAngle);
    }
    EXPECT_LT(kick, -5.0f);
}

TEST_F(RewardsTest, ASpinCutShortByARestartLandsOnTheSameSegmentAndGrantsOnce)
{
    GameData::AddPresentCoins(1000);
    PrizeWheel wheel;
    // Four prizes make segments of 90 degrees. BoardDeck appears twice, which is fine because a
    // result is reported by id, not by index.
    wheel.prizes = {"BoardDeck", "BoardTrucks", "BoardGraphic", "BoardDeck"};
    wheel.SetEnabled(true);
    ASSERT_TRUE(wheel.Launch(9.0f, 0.3f));

    PrizeWheelSpin spin;
    spin.wheel = PrizeWheelSpin::Wheel::Board;
    spin.price = PrizeWheelSpin::BOARD_SPIN_PRICE;
    // The angle settles which segment the spin lands on and the seed settles the draw within it,
    // so the record can finish the spin without the wheel that launched it.
    spin.restingAngle = *wheel.restingAngle;
    spin.seed = 1234;
    // Begin takes the price and stores the record before the spin is shown, so a stop at a later
    // point leaves a paid spin to be found.
    ASSERT_TRUE(spin.Begin());
    EXPECT_EQ(GameData::GetTotalCoinCount(), 500) << "charged at launch";

    // The game stops mid-spin; the next one finds the spin, charged once.
    auto pending = PrizeWheelSpin::Pending();
    ASSERT_TRUE(pending);
    EXPECT_FLOAT_EQ(pending->restingAngle, spin.restingAngle);
    EXPECT_EQ(GameData::GetTotalCoinCount(), 500);
    PrizeWheel resumed;
    // The stored angle picks the same segment only on a wheel with the same prize list, because
    // the segment width follows from the number of prizes.
    resumed.prizes = wheel.prizes;
    std::string landed;
    resumed.onSpinResult = [&](const std::string& id) { landed = id; };
    // Resume takes the stored resting angle in place of a launch; the result still arrives through
    // Update, here within 60 frames.
    resumed.Resume(pending->restingAngle);
    for (int i = 0; i < 60 && landed.empty(); ++i)
        resumed.Update(PrizeWheel::NOMINAL_FRAME);
    EXPECT_EQ(landed, wheel.prizes[static_cast<size_t>(wheel.SegmentAt(spin.restingAngle))]);

    // Complete draws the prize, unlocks it and removes the record. The price was paid in Begin, so
    // the balance stays at 500.
    const auto outcome = pending->Complete(landed);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(PrizeWheelSpin::Pending()) << "granted once: the record is gone";
    EXPECT_EQ(GameData::GetTotalCoinCount(), 500);
    const auto& won = outcome->prizes[0];
    EXPECT_TRUE(GameData::GetBoardPartUnlocked(won.itemIndex, ItemPrize::ItemTypeToBoardPart(won.type)));

    // A stop after the draw but before the record went: the next game grants the same item, not another.
    PrizeWheelSpin drawn = *pending;
    drawn.segmentId = landed;
    // With granted filled in, Complete gives these items again instead of drawing new ones.
    drawn.granted = {{static_cast<int32_t>(won.type), won.itemIndex}};
    // Goes through the stored bytes, as a restarted game would, so the granted list has to survive
    // serialization too.
    auto reread = PrizeWheelSpin::Parse(drawn.Serialize());
    ASSERT_TRUE(reread);
    const auto regranted = reread->Complete(landed);
    ASSERT_TRUE(regranted);
    EXPECT_EQ(regranted->prizes[0].itemId, won.itemId);
}

TEST_F(RewardsTest, ARecordWhoseChargeWasNotSavedIsChargedOnceAndAnUnknownSegmentRefunds)
{
    GameData::AddPresentCoins(300);
    PrizeWheelSpin spin;
    spin.price = PrizeWheelSpin::COSTUME_SPIN_PRICE;
    spin.seed = 5;
    ASSERT_TRUE(spin.Begin());
    // As if the charge had not reached the save: the coins are back but the record stands.
    GameData::SpendCoinsOnPrize(-spin.price);
    ASSERT_EQ(GameData::GetTotalCoinCount(), 300);
    // Looking up the record notices that its charge is missing and takes it on the spot: 300 - 150
    // = 150.
    auto pending = PrizeWheelSpin::Pending();
    ASSERT_TRUE(pending);
    EXPECT_EQ(GameData::GetTotalCoinCount(), 150);
    EXPECT_EQ(PrizeWheelSpin::Pending()->spentAfter, pending->spentAfter);
    EXPECT_EQ(GameData::GetTotalCoinCount(), 150) << "a second look charges nothing more";

    // There is no outcome to return, yet the record is still closed: the 150 coins come back and
    // the next lookup finds nothing.
    EXPECT_FALSE(pending->Complete("NoSuchPrize"));
    EXPECT_EQ(GameData::GetTotalCoinCount(), 300) << "an unknown segment gives the spin back";
    EXPECT_FALSE(PrizeWheelSpin::Pending());

    PrizeWheelSpin poor;
    poor.price = PrizeWheelSpin::BOARD_SPIN_PRICE;
    poor.wheel = PrizeWheelSpin::Wheel::Board;
    // Begin refuses before it stores anything, so a spin that cannot be paid leaves no record to
    // be charged later.
    EXPECT_FALSE(poor.Begin()) << "300 coins do not cover 500";
    EXPECT_FALSE(PrizeWheelSpin::Pending());

    const std::vector<uint8_t> damaged{1, 2, 3};
    EXPECT_FALSE(PrizeWheelSpin::Parse(damaged));
}

TEST_F(RewardsTest, WheelSegmentsDrawTheirKindOfPrize)
{
    for (const char* id : {"CostumePart", "BoardCombo", "CostumeSet", "SpecialBoard"}) {
        const auto outcome = PrizeWheelSpin::Draw(id, 99);
        ASSERT_TRUE(outcome) << id;
        EXPECT_TRUE(outcome->onEquip) << id;
    }
    EXPECT_EQ(PrizeWheelSpin::Draw("BoardCombo", 1)->prizes.size(), 3u);
    EXPECT_EQ(PrizeWheelSpin::Draw("BoardCombo", 1)->caption, "Board Combo");
    const auto part = PrizeWheelSpin::Draw("CostumePart", 2);
    EXPECT_EQ(part->caption, "Costume Part");
    // Relies on the numeric order of the prize types: a costume part draws a type numbered 3 or
    // lower, so reordering the enum would break this check.
    EXPECT_LE(static_cast<int>(part->prizes[0].type), 3);
    EXPECT_FALSE(ItemPrize::ParseType("boarddeck")) << "names match exactly";
    engine::SeededRandom random(1);
    // A number that stands for no prize type gives no prize instead of a default one.
    EXPECT_FALSE(ItemPrize::Get(9, random));
}

TEST_F(RewardsTest, ChestsCountDownOpenWithTheirContentsAndKeepTheirRecord)
{
    RewardChestManager& manager = RewardChestManager::instance();
    // AddChest returns a reference to the chest in the manager's list. Consuming it takes it out
    // of that list, so the reference must not be used after a successful Consume.
    RewardChest& chest = manager.AddChest(RewardChest(2));
    chest.StartCountdown();
    EXPECT_EQ(chest.GetStringTimeToUnlock(), "2:00.00");
    // Progression is at its full value of 1 when the countdown starts.
    EXPECT_FLOAT_EQ(chest.GetProgressionNormalized(), 1.0f);
    EXPECT_FALSE(chest.Consume()) << "not ready";
    Clock::Advance(2h);
    EXPECT_FALSE(chest.isReady()) << "at the open date exactly";
    Clock::Advance(engine::Ticks(1));
    EXPECT_TRUE(chest.isReady());
    EXPECT_EQ(RewardChest::FormatTimeToUnlock(1h + 5min + 9s), "1:05.09");
    // Whole days are dropped from the text: 26 hours reads as 2 hours.
    EXPECT_EQ(RewardChest::FormatTimeToUnlock(26h), "2:00.00");

    RewardChest::Contents given;
    int consumed = 0;
    RewardChest::onConsume = [&] { ++consumed; };
    // The contents are copied out through the argument, because the chest itself is gone when the
    // call returns.
    ASSERT_TRUE(chest.Consume(&given));
    // TearDown does not reset this hook, and it captures a local counter, so it is dropped here.
    RewardChest::onConsume = nullptr;
    EXPECT_EQ(given.coins, RewardChest::ContentsOfTier(2).coins);
    EXPECT_EQ(GameData::GetTotalCoinCount(), given.coins);
    EXPECT_EQ(GameData::GetTotalKeyCount(), given.keys);
    EXPECT_TRUE(manager.chests.empty()) << "an opened tier chest leaves the list";
    EXPECT_EQ(consumed, 1);

    ASSERT_TRUE(manager.dailyChest.isDaily());
    ASSERT_TRUE(manager.dailyChest.Consume());
    // The daily chest stays with the manager and starts a new wait of 24 hours from the moment it
    // is opened, not from the time it became ready.
    EXPECT_EQ(manager.dailyChest.GetTimeToUnlock(), engine::Ticks(24h)) << "the daily chest comes back a day later";

    // The record: the daily chest and two chests are 52 bytes and read back alike.
    manager.AddChest(RewardChest(1, START + 3h, RewardChest::Status::CountingDown));
    manager.AddChest(RewardChest(3));
    // Only the chest still in status New counts as untimed; the other is already counting down.
    EXPECT_EQ(manager.GetUntimedChestsCount(), 1);
    BinaryWriter writer;
    manager.Save(writer);
    // The daily chest takes 16 bytes, the count 4 and each listed chest 16, so 16 + 4 + 2 * 16 =
    // 52.
    ASSERT_EQ(writer.Bytes().size(), 52u);
    const std::vector<uint8_t> bytes = writer.Bytes();
    int added = 0;
    // Set after the chests were added by hand, so it counts only what Load adds. The daily chest
    // raises no call.
    RewardChestManager::onChestAdded = [&](const RewardChest&) { ++added; };
    BinaryReader reader(bytes);
    ASSERT_TRUE(manager.Load(reader));
    EXPECT_EQ(added, 2);
    // Load replaces the list: appending to the two chests still there would give four.
    ASSERT_EQ(manager.chests.size(), 2u);
    EXPECT_EQ(manager.chests.front().tier, 1);
    EXPECT_EQ(manager.chests.front().openDate, START + 3h);
    EXPECT_EQ(manager.chests.back().status, RewardChest::Status::New);
    // The chest was opened at START plus 2 hours and one tick, the time the clock had reached by
    // then, and the wait adds 24 hours.
    EXPECT_EQ(manager.dailyChest.openDate, START + 2h + engine::Ticks(1) + 24h);

    // A cut record adds nothing; a negative count gives an empty list.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 3);
    // Only the last chest is incomplete, yet the first, which could be read in full, is not kept
    // either.
    BinaryReader cutReader(cut);
    EXPECT_FALSE(manager.Load(cutReader));
    EXPECT_TRUE(manager.chests.empty());
    std::vector<uint8_t> negative(bytes.begin(), bytes.begin() + 20);
    // Bytes 16 to 19 hold the chest count, right behind the daily chest; all ones read as -1 in a
    // signed 32-bit number.
    negative[16] = negative[17] = negative[18] = negative[19] = 0xFF;
    BinaryReader negativeReader(negative);
    EXPECT_TRUE(manager.Load(negativeReader));
    EXPECT_TRUE(manager.chests.empty());

    // Kept next to the save.
    manager.AddChest(RewardChest(4));
    ASSERT_TRUE(manager.SaveToFile());
    // Emptying the manager first means the chest found below can only have come from the file.
    manager.ResetForTests();
    ASSERT_TRUE(manager.LoadFromFile());
    ASSERT_EQ(manager.chests.size(), 1u);
    EXPECT_EQ(manager.chests.front().tier, 4);
}

} // namespace
} // namespace korvan
