/*
 * Checks particle bursts on a UI by registering a kind, sending particles from one point to
 * another and stepping the engine until they land. Kind hands the tests the renderer itself, so
 * they can count its live particles or call its Process directly, while completion callbacks write
 * to locals of the test. Kinds sit in static state shared by the tests, which TearDown clears.
 */
#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "engine/base/Time.h"
#include "engine/scene/Screen.h"
#include "ui/UIBlinger.h"

namespace {

using korvan::UIBlinger;

class Blinger : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine::Screen::SetSize(640, 360);
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        // Without this, "coin" would outlive the test, and the next registration under that id
        // would keep the old speed.
        UIBlinger::Reset();
        engine::Screen::Reset();
    }
    korvan::UIBlingRenderer* Kind(const char* id, float speed, float stream = 0.0f)
    {
        UIBlinger::BlingParams p;
        p.speed = speed;
        p.maxEmissionDuration = stream;
        UIBlinger::AddBlingType(id, "", 100, p);
        return UIBlinger::blingTypes.at(id);
    }
};

TEST_F(Blinger, BurstLandsWithinItsTimeAndCompletesOnce)
{
    auto* kind = Kind("coin", 2.0f);
    int done = 0;
    UIBlinger::Bling(10, "coin", {100, 100}, {600, 300}, [&done] { ++done; });
    EXPECT_EQ(kind->activeItems.size(), 10u);
    Step(31); // 0.5 s and a frame at 60 frames a second
    EXPECT_TRUE(kind->activeItems.empty());
    EXPECT_EQ(done, 1);
}

TEST_F(Blinger, ArrivalsCountDownTheOldestCompletionFirst)
{
    auto* kind = Kind("coin", 2.0f);
    std::vector<std::string> order;
    // B's particles start at the target and land first, yet count for A.
    UIBlinger::Bling(5, "coin", {100, 100}, {600, 300}, [&order] { order.push_back("A"); });
    UIBlinger::Bling(5, "coin", {600, 300}, {600, 300}, [&order] { order.push_back("B"); });
    // One frame lands B's five particles, which take A's count from 5 to 0; A's own five land
    // later and finish B.
    kind->Process(1.0f / 60.0f);
    EXPECT_EQ(order, (std::vector<std::string>{"A"}));
    Step(40);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B"}));
}

TEST_F(Blinger, StreamEmitsABatchEachFrameWithACallbackEach)
{
    auto* kind = Kind("coin", 100.0f, 2.0f);
    int done = 0;
    Step();
    UIBlinger::Bling(10, "coin", {0, 0}, {640, 360}, [&done] { ++done; });
    Step(30);
    EXPECT_EQ(done, 10);
    EXPECT_TRUE(kind->activeItems.empty());
}

TEST_F(Blinger, FrozenGameTimeHoldsParticlesAndKindsStayAsRegistered)
{
    auto* kind = Kind("coin", 2.0f);
    UIBlinger::BlingParams other;
    other.speed = 50.0f;
    UIBlinger::AddBlingType("coin", "other", 1, other);
    EXPECT_EQ(kind->blingParams.speed, 2.0f);
    UIBlinger::Bling(3, "coin", {0, 0}, {640, 360});
    // 60 frames would be twice the 0.5 s flight, so three live particles prove that flight follows
    // scaled time.
    engine::Time::SetTimeScale(0.0f);
    Step(60);
    EXPECT_EQ(kind->activeItems.size(), 3u);
    engine::Time::SetTimeScale(1.0f);
    Step(40);
    EXPECT_TRUE(kind->activeItems.empty());
    EXPECT_TRUE(UIBlinger::Bling(1, "unknown", {0, 0}, {1, 1}).IsDone());
}

} // namespace
