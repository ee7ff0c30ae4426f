/*
 * Feeds keys, axes, joystick names and touches from a fake input source to the Gamepad component
 * and reads the answers through its static queries. A test sets the input, steps a frame so that
 * the component can update its devices and choose the current one, then asks. The TV hook, the
 * input source and the secret-code listener are static, so they are put back afterwards.
 */
#include "ui/Gamepad.h"

#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/NullInput.h"

namespace {

using korvan::Gamepad;
using engine::KeyCode;

class GamepadTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine::Engine::SetInput(&input);
        // Reads the member at each call, so a test can switch to TV mode after the set-up.
        Gamepad::usingTV = [this] { return tv; };
        pad = engine::GameObject::Create("global")->AddComponent<Gamepad>();
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        engine::Engine::SetInput(nullptr);
        // The previous hook points at this fixture, which is about to be destroyed.
        Gamepad::usingTV = [] { return false; };
    }

    engine::NullInput input;
    bool tv = false;
    Gamepad* pad = nullptr;
};

TEST_F(GamepadTest, PhoneMapAnswersBackAndMenuOnly)
{
    input.SetKey(KeyCode::Escape, true);
    Step();
    EXPECT_TRUE(Gamepad::GetButtonDown(Gamepad::BACK));
    EXPECT_FALSE(Gamepad::UsingGamepad());
    // The key is still held, but it counts as down only in the frame it was pressed.
    Step();
    EXPECT_FALSE(Gamepad::GetButtonDown(Gamepad::BACK));
    // These keys mean ACTION on a controller and on a remote; with neither connected the phone map
    // ignores both.
    input.SetKey(KeyCode::JoystickButton0, true);
    input.SetKey(KeyCode::KeypadEnter, true);
    Step();
    EXPECT_FALSE(Gamepad::GetButton(Gamepad::ACTION));
    EXPECT_EQ(pad->GetKeyCodeFromButton(Gamepad::UP), Gamepad::BUTTON_NOT_BOUND);
}

TEST_F(GamepadTest, DeviceMapsByJoystickName)
{
    // The empty slot yields no device, names are stored in lower case, and the remote is
    // recognised inside a longer name.
    input.SetJoystickNames({"Some Pad", "", "my ANDROID tv remote 2"});
    Step();
    ASSERT_EQ(pad->inputDevices().size(), 2u);
    EXPECT_EQ(pad->inputDevices()[0].name, "some pad");
    EXPECT_TRUE(pad->inputDevices()[0].axisMapping.has_value());
    EXPECT_EQ(pad->inputDevices()[1].name, "my android tv remote 2");
    EXPECT_FALSE(pad->inputDevices()[1].axisMapping.has_value());
    EXPECT_EQ((*pad->inputDevices()[1].keyMapping)[Gamepad::ACTION], KeyCode::KeypadEnter);
}

TEST_F(GamepadTest, StickPastHalfSelectsTheControllerAndItsYAxisIsInverted)
{
    input.SetJoystickNames({"Pad"});
    // Exactly half is not enough; the stick has to go beyond it.
    input.SetAxis("X axis", 0.5f);
    Step();
    EXPECT_FALSE(Gamepad::UsingGamepad());
    input.SetAxis("X axis", 0.6f);
    Step();
    EXPECT_TRUE(Gamepad::UsingGamepad());
    input.SetAxis("Y axis", 0.8f);
    // No frame has run since the axis was set: the value is read live, and only the choice of
    // device needs a step.
    EXPECT_FLOAT_EQ(Gamepad::GetAxis(Gamepad::L_JOYSTICK_Y), -0.8f);
    EXPECT_FLOAT_EQ(Gamepad::GetAxis(Gamepad::L_JOYSTICK_X), 0.6f);

    // A touch drops the device in the same frame; the stick brings it back.
    input.SetTouches({engine::Touch{}});
    Step();
    EXPECT_FALSE(Gamepad::UsingGamepad());
    input.SetTouches({});
    Step();
    EXPECT_TRUE(Gamepad::UsingGamepad());
}

TEST_F(GamepadTest, TvRemoteArrowsDriveTheDirectionPadAndEscapeDropsIt)
{
    // On a TV the remote exists without any joystick name.
    tv = true;
    input.SetKey(KeyCode::DownArrow, true);
    Step();
    ASSERT_EQ(pad->inputDevices().size(), 1u);
    EXPECT_EQ(pad->currentDeviceName(), "remote");
    EXPECT_EQ(Gamepad::GetAxis(Gamepad::D_PAD_Y), -1.0f);
    EXPECT_EQ(Gamepad::GetAxis(Gamepad::L_JOYSTICK_Y), 0.0f);
    input.SetKey(KeyCode::DownArrow, false);
    input.SetKey(KeyCode::Escape, true); // bound on the remote, yet it drops it
    Step();
    EXPECT_FALSE(Gamepad::UsingGamepad());
    // Letting go of Escape does not bring the remote back; a new arrow press does.
    input.SetKey(KeyCode::Escape, false);
    Step();
    EXPECT_FALSE(Gamepad::UsingGamepad());
    input.SetKey(KeyCode::RightArrow, true);
    Step();
    EXPECT_TRUE(Gamepad::UsingGamepad());
    EXPECT_EQ(Gamepad::GetAxis(Gamepad::D_PAD_X), 1.0f);
}

TEST_F(GamepadTest, NoInstanceAnswersNothing)
{
    // With the component gone, the static queries must still answer, with false and zero.
    engine::Object::Destroy(pad->gameObject());
    Step();
    EXPECT_EQ(Gamepad::instance, nullptr);
    input.SetKey(KeyCode::Escape, true);
    Step();
    EXPECT_FALSE(Gamepad::GetButtonDown(Gamepad::BACK));
    EXPECT_EQ(Gamepad::GetAxis(Gamepad::D_PAD_X), 0.0f);
}

TEST_F(GamepadTest, HiddenSequenceCountsPressAndReleaseSteps)
{
    Gamepad::bListenForZindleSecretCode = true;
    int raised = 0;
    auto token = Gamepad::OnZindleSecretCodeCode.Subscribe([&] { ++raised; });
    tv = true;
    const KeyCode keys[] = {KeyCode::UpArrow,   KeyCode::UpArrow,    KeyCode::DownArrow, KeyCode::DownArrow,
                            KeyCode::LeftArrow, KeyCode::RightArrow, KeyCode::LeftArrow, KeyCode::RightArrow};
    for (KeyCode k : keys) {
        input.SetKey(k, true);
        Step();
        input.SetKey(k, false);
        Step(); // the release completes the step
    }
    // The event is static and the callback refers to a local counter.
    Gamepad::OnZindleSecretCodeCode.Unsubscribe(token);
    Gamepad::bListenForZindleSecretCode = false;
    EXPECT_EQ(raised, 1);
    // The position is back at the start, so the sequence can be entered again.
    EXPECT_EQ(pad->ZindleSecretCodeInputArrayNum, 0);
}

} // namespace
