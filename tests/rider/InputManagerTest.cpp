/*
 * Drives the input manager frame by frame with made-up keys, axis values and flags and checks the
 * steering and jump it reports. Each case sets its inputs, runs a frame with Step and then reads
 * the outputs, because they are refreshed by the frame and not by the setters. The pause test
 * shows that this refresh stops under either of two pauses, and the last test follows the
 * registered instance until it is destroyed.
 */
#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "engine/scene/NullInput.h"
#include "rider/InputManager.h"
#include "rider/TimeScaleController.h"

using korvan::InputManager;
using Key = korvan::InputManager::InputKey;

namespace {

// The platform input is a member handed to the engine by address, so it is detached again before
// the fixture goes away. The pause hook is cleared ahead of the base teardown because a test's
// closure may refer to a local that has already gone by then.
class InputManagerTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine::Engine::SetInput(&platform);
        manager = engine::GameObject::Create("Input")->AddComponent<InputManager>();
    }
    void TearDown() override
    {
        InputManager::isGamePaused.Clear();
        EngineFixture::TearDown();
        engine::Engine::SetInput(nullptr);
    }

    engine::NullInput platform;
    InputManager* manager = nullptr;
};

TEST_F(InputManagerTest, MergesSoftKeysAxisAndButton)
{
    struct Case {
        bool left, right, jumpKey;
        float axis, jumpButton;
        bool blockJump, blockTurn, override_;
        float turn;
        bool jump, jumpRaw;
    };
    // The rows share one manager, so each sets every key, axis and flag again and nothing carries
    // over from the row before. jumpRaw tells what is held and jump what is let through, so the
    // two differ only in rows that set blockJump or jumpOverride.
    const Case cases[] = {
        {false, false, false, 0.0f, 0.0f, false, false, false, 0.0f, false, false},
        {true, false, false, 0.7f, 0.0f, false, false, false, -1.0f, false, false}, // a key wins over the axis
        {false, true, false, -0.3f, 0.0f, false, false, false, 1.0f, false, false},
        {false, false, false, -0.3f, 0.0f, false, false, false, -0.3f, false, false}, // the raw axis, unsmoothed
        {true, true, false, 0.25f, 0.0f, false, false, false, 0.25f, true, true},   // both sides: jump, steering from the axis
        {false, false, true, 0.0f, 0.0f, false, false, false, 0.0f, true, true},
        {false, false, false, 0.0f, 1.0f, false, false, false, 0.0f, true, true},   // the platform's button
        {false, false, true, 0.0f, 0.0f, true, false, false, 0.0f, false, true},    // blocked: raw still reports it
        {false, false, false, 0.0f, 0.0f, true, false, true, 0.0f, false, false},   // block beats the override
        {false, false, false, 0.0f, 0.0f, false, false, true, 0.0f, true, false},   // override with nothing held
        {true, false, false, 0.0f, 0.0f, false, true, false, 0.0f, false, false},   // steering blocked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "left " << c.left << " right " << c.right << " key " << c.jumpKey
                                        << " axis " << c.axis << " button " << c.jumpButton);
        manager->SetDown(Key::Left, c.left);
        manager->SetDown(Key::Right, c.right);
        manager->SetDown(Key::Jump, c.jumpKey);
        platform.SetAxis(InputManager::HORIZONTAL_AXIS, c.axis);
        platform.SetAxis(InputManager::JUMP_BUTTON, c.jumpButton);
        manager->blockJump = c.blockJump;
        manager->blockTurn = c.blockTurn;
        manager->jumpOverride = c.override_;
        Step();
        EXPECT_FLOAT_EQ(manager->turn(), c.turn);
        EXPECT_EQ(manager->jump(), c.jump);
        EXPECT_EQ(manager->jumpRaw(), c.jumpRaw);
    }
}

TEST_F(InputManagerTest, OutputsHoldWhilePausedEitherWay)
{
    manager->SetDown(Key::Right, true);
    manager->SetDown(Key::Jump, true);
    Step();
    ASSERT_EQ(manager->turn(), 1.0f);
    ASSERT_TRUE(manager->jump());

    bool runPaused = true;
    InputManager::isGamePaused.Set([&] { return runPaused; });
    manager->SetDown(Key::Right, false);
    manager->SetDown(Key::Jump, false);
    Step(3);
    EXPECT_EQ(manager->turn(), 1.0f) << "the run's pause freezes the outputs";
    EXPECT_TRUE(manager->jump());

    // No frame runs between lifting the run's pause and pausing the time scale, so the outputs
    // have had no chance to follow the released keys and the 1 checked below is still the held
    // value.
    runPaused = false;
    auto* owner = engine::GameObject::Create("Time")->AddComponent<korvan::TimeScaleController>();
    owner->Pause();
    Step(2);
    EXPECT_EQ(manager->turn(), 1.0f) << "so does the time-scale owner's";
    owner->UnPause();
    Step();
    EXPECT_EQ(manager->turn(), 0.0f);
    EXPECT_FALSE(manager->jump());
}

TEST_F(InputManagerTest, OneInstanceRegistered)
{
    EXPECT_TRUE(InputManager::hasInstance());
    EXPECT_EQ(InputManager::Instance, manager);
    engine::Object::Destroy(manager->gameObject());
    Step();
    EXPECT_FALSE(InputManager::hasInstance());
}

} // namespace
