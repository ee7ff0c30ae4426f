/*
 * Checks bursts of coins that scatter from a point, fly to a target and count a value up as they
 * land. The fixture subscribes to the blinger's static events and files what they report by burst
 * id; tests spawn a burst, step time with Land and compare the records. A coin's active flag tells
 * whether it is still in flight, which is what Flying and Land rely on.
 */
#include <map>
#include <vector>

#include "world/BlingCoin.h"
#include "world/WorldFixture.h"

using namespace worldtest;
using korvan::BlingCoin;
using korvan::CoinBlinger;

namespace {

class CoinBlingerTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        engine::GameObject* go = engine::GameObject::Create("Blinger");
        blinger = go->AddComponent<CoinBlinger>();
        blinger->coinTarget = glm::vec2(900.0f, 1000.0f);
        CoinBlinger::onBlingStart.Subscribe([this](int id) { starts.push_back(id); });
        CoinBlinger::onBlingUpdate.Subscribe([this](int id, int value) { updates[id].push_back(value); });
        CoinBlinger::onBlingComplete.Subscribe([this](int id) { completes.push_back(id); });
        CoinBlinger::refreshCoins.Set([this] { ++refreshes; });
    }

    // Returns a snapshot: coins that land later stay in the list, so a test can still inspect
    // them.
    std::vector<BlingCoin*> Flying() const
    {
        std::vector<BlingCoin*> out;
        for (BlingCoin* c : blinger->coins)
            if (c->gameObject()->activeSelf())
                out.push_back(c);
        return out;
    }

    // Real time passes until every coin has landed (at most `seconds`).
    void Land(float seconds = 5.0f)
    {
        // The step limit keeps a stuck coin from hanging the test. Land reports no timeout, so the
        // caller's own expectations must catch it.
        for (int i = 0; i < static_cast<int>(seconds / FRAME) && !Flying().empty(); ++i)
            Step();
    }

    CoinBlinger* blinger = nullptr;
    std::vector<int> starts, completes;
    // An entry appears with a burst's first update, so an empty map means that no burst reported a
    // value.
    std::map<int, std::vector<int>> updates;
    int refreshes = 0;
};

TEST_F(CoinBlingerTest, TimingTableBySize)
{
    struct Row {
        int amount;
        float moveA, staggerA, moveB, delayB, staggerB;
    };
    // The rows sit on both sides of each change: 1 to 2, 25 to 26 and 50 to 51. From 25 to 26 just
    // the last stagger drops, from 0.024 to 0.022; at 51 move B also shortens from 1.155 to 0.99.
    const std::vector<Row> rows = {
        {1, 0.25f, 0.1f, 0.5f, 0.0f, 0.15f},      {2, 0.3f, 0.004f, 1.155f, 0.15f, 0.024f},
        {25, 0.3f, 0.004f, 1.155f, 0.15f, 0.024f}, {26, 0.3f, 0.004f, 1.155f, 0.15f, 0.022f},
        {50, 0.3f, 0.004f, 1.155f, 0.15f, 0.022f}, {51, 0.3f, 0.004f, 0.99f, 0.2f, 0.007f},
        {500, 0.3f, 0.004f, 0.99f, 0.2f, 0.007f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.amount);
        CoinBlinger::BlingState s;
        CoinBlinger::ApplyTimings(s, r.amount);
        EXPECT_FLOAT_EQ(s.coinMoveADuration, r.moveA);
        EXPECT_FLOAT_EQ(s.moveASequenceDelay, r.staggerA);
        EXPECT_FLOAT_EQ(s.coinMoveBDuration, r.moveB);
        EXPECT_FLOAT_EQ(s.coinMoveBDelay, r.delayB);
        EXPECT_FLOAT_EQ(s.moveBSequenceDelay, r.staggerB);
    }
}

TEST_F(CoinBlingerTest, BurstShowsAtMostFiftyCoinsAndCountsUpToItsValue)
{
    const int id = blinger->SpawnBling(glm::vec2(500.0f, 500.0f), 500);
    ASSERT_EQ(Flying().size(), 50u);
    // The total counts the coins shown, not the value of 500.
    EXPECT_EQ(blinger->activeBlings.at(id).total, 50);
    // Radius 150 from 50 coins on: every scatter end lies in the disc.
    for (BlingCoin* c : Flying()) {
        EXPECT_LE(glm::length(c->scatterEnd - glm::vec2(500.0f, 500.0f)), 150.0f + 1e-3f);
        // Timings follow the requested 500 and not the 50 coins shown, which would give 1.155.
        EXPECT_FLOAT_EQ(c->moveBDuration, 0.99f);
    }
    Land();
    std::vector<int> expected;
    // 50 coins share 500, so each landing adds 10.
    for (int k = 1; k <= 50; ++k)
        expected.push_back(10 * k);
    EXPECT_EQ(updates[id], expected);
    EXPECT_EQ(completes, std::vector<int>{id});
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(blinger->activeBlings.empty());

    // 75 coins: 50 shown, the counts truncated.
    const int id2 = blinger->SpawnBling(glm::vec2(500.0f, 500.0f), 75);
    Land();
    ASSERT_EQ(updates[id2].size(), 50u);
    // Landing k reports k * 75 / 50 cut to a whole number: 1.5 gives 1, 3 stays 3, 4.5 gives 4.
    // The 50th gives exactly 75, so truncation loses nothing at the end.
    EXPECT_EQ(std::vector<int>(updates[id2].begin(), updates[id2].begin() + 6), (std::vector<int>{1, 3, 4, 6, 7, 9}));
    EXPECT_EQ(updates[id2].back(), 75);
}

TEST_F(CoinBlingerTest, OneCoinHasNoScatterAndLandsInTheShortTime)
{
    const int id = blinger->SpawnBling(glm::vec2(400.0f, 10.0f), 1);
    ASSERT_EQ(Flying().size(), 1u);
    BlingCoin* c = Flying()[0];
    // Radius 35, pushed up from the bottom edge: no random disc.
    EXPECT_EQ(c->scatterEnd, glm::vec2(400.0f, 45.0f));
    Land();
    EXPECT_EQ(updates[id], std::vector<int>{1});
}

TEST_F(CoinBlingerTest, LegsAdvanceByTheFrameTimeAndEndInTheFrameTheyReachTheirDuration)
{
    // One coin spawned at 1.0 s with 1/64 s frames: move A may start after
    // 1.1 s, so it moves from the frame at 1.109375 s and ends 16 frames on,
    // at 1.34375 s; move B starts the next frame and ends 32 frames on.
    while (engine::Time::UnscaledTimeAsDouble() < 1.0)
        Step();
    ASSERT_EQ(engine::Time::UnscaledTimeAsDouble(), 1.0);
    blinger->SpawnBling(glm::vec2(400.0f, 500.0f), 1);
    BlingCoin* c = Flying().at(0);
    // -1 stands for "not yet"; if the coin never lands, the 3 s limit ends the loop and the
    // expectations fail.
    double moveAEnded = -1.0, landed = -1.0;
    while (landed < 0.0 && engine::Time::UnscaledTimeAsDouble() < 3.0) {
        Step();
        if (moveAEnded < 0.0 && c->moveAComplete)
            moveAEnded = engine::Time::UnscaledTimeAsDouble();
        if (!c->gameObject()->activeSelf())
            landed = engine::Time::UnscaledTimeAsDouble();
    }
    // In 64ths of a second, move A covers frames 71 to 86, which is 16 frames or 0.25 s, and move
    // B covers 87 to 118, which is 32 frames or 0.5 s.
    EXPECT_EQ(moveAEnded, 1.34375);
    EXPECT_EQ(landed, 1.84375);
    EXPECT_EQ(glm::vec2(c->transform()->localPosition()), blinger->coinTarget);
}

TEST_F(CoinBlingerTest, ScatterStaysOnScreen)
{
    const float h = blinger->canvasRectHeight;
    // Near the bottom the radius is added, 10 + 35 = 45; near the top the height becomes h - 35.
    // The x of 5 stays, though it is less than the radius.
    EXPECT_EQ(blinger->EndPosOffsetScreenSafe({5.0f, 10.0f}, 35.0f), glm::vec2(5.0f, 45.0f));
    EXPECT_EQ(blinger->EndPosOffsetScreenSafe({5.0f, h - 10.0f}, 35.0f), glm::vec2(5.0f, h - 35.0f));
    EXPECT_EQ(blinger->EndPosOffsetScreenSafe({5.0f, h / 2.0f}, 35.0f), glm::vec2(5.0f, h / 2.0f));
}

TEST_F(CoinBlingerTest, NewBurstTakesOverCoinsOfAnOlderOne)
{
    // No frame passes between the three spawns, so the updates checked before Land come from coins
    // being taken over, not from flight.
    const int first = blinger->SpawnBling(glm::vec2(300.0f, 300.0f), 50);
    const int second = blinger->SpawnBling(glm::vec2(300.0f, 300.0f), 50);
    const int third = blinger->SpawnBling(glm::vec2(300.0f, 300.0f), 50);
    // 101 coins: the third burst reuses 49 coins of the first, each counted
    // as landed for the first burst, which so completes at its 50th landing.
    EXPECT_EQ(updates[first].size(), 49u);
    EXPECT_TRUE(updates[second].empty());
    EXPECT_TRUE(completes.empty());
    // One coin of the first burst is still flying, and its landing brings the count from 49 to 50.
    Land();
    EXPECT_EQ(updates[first].back(), 50);
    EXPECT_EQ(updates[second].back(), 50);
    EXPECT_EQ(updates[third].back(), 50);
    EXPECT_EQ(completes.size(), 3u);
    EXPECT_EQ(completes.front(), first);
}

TEST_F(CoinBlingerTest, DisabledBlingerLandsSilently)
{
    blinger->SpawnBling(glm::vec2(300.0f, 300.0f), 10);
    // Taken before disabling, because Flying lists active coins and could not name them once they
    // have landed.
    std::vector<BlingCoin*> coins = Flying();
    blinger->SetEnabled(false);
    Land();
    EXPECT_TRUE(updates.empty());
    EXPECT_EQ(refreshes, 0);
    for (BlingCoin* c : coins)
        EXPECT_FALSE(c->gameObject()->activeSelf());
}

} // namespace
