/*
 * Runs the UI input modules against a fake input source and checks which events reach the widgets.
 * Probes on the widgets record event names such as "move right", and the tests count them after a
 * known number of frames of 1/60 s. The first group drives the standalone module directly, the
 * second lets the Gamepad service find and configure it, and the third covers the touch module.
 * Moves and submits go to the selected object, so those tests select the probe before they press
 * anything.
 */
#include <gtest/gtest.h>

#include "UiSceneSupport.h"
#include "engine/base/Time.h"
#include "ui/ZindleTouchInputModule.h"

namespace {

using korvan::Gamepad;
using korvan::ZindleStandaloneInputModule;
using uitest::EventProbe;

class StandaloneModuleTest : public uitest::UiScene {};

TEST_F(StandaloneModuleTest, HeldStickMovesOnceThenAfterTheDelayThenAtTheRate)
{
    auto* module = AddModule();
    auto* probe = Widget<EventProbe>("probe", {300, 300});
    Step(10); // past the first repeat time
    eventSystem->SetSelectedGameObject(probe->gameObject());
    input.SetAxis("Horizontal", 0.9f);
    Step(); // moves at once
    EXPECT_EQ(probe->Count("move right"), 1);
    Step(29); // 0.48 s later: still one
    EXPECT_EQ(probe->Count("move right"), 1);
    // 31 frames after the first move is 0.517 s, just beyond the delay of 0.5 s.
    Step(2); // past 0.5 s
    EXPECT_EQ(probe->Count("move right"), 2);
    Step(6); // then one every 0.1 s
    EXPECT_EQ(probe->Count("move right"), 3);
    input.SetAxis("Horizontal", 0.0f);
    // Centring the stick ends the hold, so the next push does not wait for a repeat.
    Step(6);
    input.SetAxis("Horizontal", 0.9f);
    Step(); // released and pushed again: moves at once
    EXPECT_EQ(probe->Count("move right"), 4);
    (void)module;
}

TEST_F(StandaloneModuleTest, RawMoveVectorDeadZonesPairsAndPad)
{
    auto* m = AddModule();
    // Names a second axis pair, whose values are added to those of the first.
    m->horizontalAxis2 = "PadX";
    m->verticalAxis2 = "PadY";
    // The result comes in whole steps: in the last case -0.5 on the vertical axis becomes -1.
    struct Case {
        float x1, y1, x2, y2;
        glm::vec2 expected;
    } cases[] = {
        {0.2f, 0.2f, 0.2f, 0.2f, {0, 0}},  // both pairs inside the dead zone
        {0.3f, 0.0f, -0.3f, 0.0f, {0, 0}}, // the pairs cancel out
        {1.0f, 1.0f, 0.0f, 0.0f, {1, 1}},
        {0.0f, -0.5f, 0.0f, 0.0f, {0, -1}},
    };
    for (const auto& c : cases) {
        input.SetAxis("Horizontal", c.x1);
        input.SetAxis("Vertical", c.y1);
        input.SetAxis("PadX", c.x2);
        input.SetAxis("PadY", c.y2);
        Step();
        EXPECT_EQ(m->GetRawMoveVector(), c.expected);
    }
    // Inversion and a direction function act on their own pair.
    input.SetAxis("Vertical", 0.8f);
    // 0.8 turns into -0.8 and is then brought to a whole step.
    m->verticalAxisInvert = true;
    EXPECT_EQ(m->GetRawMoveVector().y, -1.0f);
    // Swaps x and y. The inverted vertical value, -0.8, arrives in x, so the function works on
    // values that have already been inverted; in the other order x would be +1.
    m->axis1Logic = [](glm::vec2 v) { return glm::vec2(v.y, v.x); };
    input.SetAxis("Horizontal", 0.0f);
    EXPECT_EQ(m->GetRawMoveVector(), glm::vec2(-1, 0));
}

TEST_F(StandaloneModuleTest, DiagonalMovesUpAndPadDownWinsOverUp)
{
    auto* m = AddModule();
    auto* probe = Widget<EventProbe>("probe", {300, 300});
    Step(10); // past the first repeat time
    eventSystem->SetSelectedGameObject(probe->gameObject());
    input.SetAxis("Horizontal", 1.0f);
    input.SetAxis("Vertical", 1.0f);
    // Both axes are pushed equally hard, and the vertical one wins the tie.
    Step();
    EXPECT_EQ(probe->events.back(), "move up");
    input.SetAxis("Horizontal", 0.0f);
    input.SetAxis("Vertical", 0.0f);
    // From here on the direction comes from the remote's keys, with the stick axes back at zero.
    m->navigationPad = Gamepad::keyMappingsAndroidRemote;
    Step(10);
    input.SetKey(engine::KeyCode::DownArrow, true);
    // Both keys go down in the same frame, so the module has to choose one direction.
    input.SetKey(engine::KeyCode::UpArrow, true);
    Step();
    EXPECT_EQ(probe->events.back(), "move down");
    size_t moves = probe->events.size();
    Step(60); // held keys act only in the frame they go down
    EXPECT_EQ(probe->events.size(), moves);
}

TEST_F(StandaloneModuleTest, SubmitKeyCodeOnlyWithoutASubmitButtonName)
{
    auto* m = AddModule();
    auto* probe = Widget<EventProbe>("probe", {300, 300});
    Step(10); // past the first repeat time
    eventSystem->SetSelectedGameObject(probe->gameObject());
    m->submitButtonKC = engine::KeyCode::KeypadEnter;
    input.SetKey(engine::KeyCode::KeypadEnter, true);
    Step();
    EXPECT_EQ(probe->Count("submit"), 0); // "Submit" is named: the key code is ignored
    // Released first, so that the next press is a fresh one.
    input.SetKey(engine::KeyCode::KeypadEnter, false);
    Step();
    // With the name empty the module falls back to the key code, and the same key now submits.
    m->submitButton.clear();
    input.SetKey(engine::KeyCode::KeypadEnter, true);
    Step();
    EXPECT_EQ(probe->Count("submit"), 1);
}

TEST_F(StandaloneModuleTest, LiftingAFingerClicksAndClearsTheSelectionAndTwoTapsCountTwo)
{
    AddModule();
    auto* button = Widget<engine::Button>("button", {500, 400});
    // Sits on the button's own object and so sees the events sent to it.
    auto* probe = button->gameObject()->AddComponent<EventProbe>();
    Step();
    // Selected in advance, so that the tap has a selection to clear.
    eventSystem->SetSelectedGameObject(button->gameObject());
    Touch({500, 400}, engine::Touch::Phase::Began);
    Step();
    Touch({500, 400}, engine::Touch::Phase::Ended);
    Step();
    input.SetTouches({});
    EXPECT_EQ(probe->Count("click"), 1);
    EXPECT_EQ(eventSystem->currentSelectedGameObject(), nullptr);
    // The second tap follows at once in the same place, which makes the click count go up to two
    // instead of starting again at one.
    Touch({500, 400}, engine::Touch::Phase::Began);
    Step();
    Touch({500, 400}, engine::Touch::Phase::Ended);
    Step();
    input.SetTouches({});
    EXPECT_EQ(probe->lastClickCount, 2);
}

TEST_F(StandaloneModuleTest, DisabledMouseSendsNothingButTouchesStillDo)
{
    auto* m = AddModule();
    auto* probe = Widget<EventProbe>("probe", {500, 400});
    Step();
    // Affects the mouse alone: the press and release below reach nobody, while the touch at the
    // same spot still presses the probe.
    m->DisableMouse();
    input.SetMousePosition({500, 400});
    input.SetMouseButton(0, true);
    Step();
    input.SetMouseButton(0, false);
    Step();
    EXPECT_EQ(probe->Count("down"), 0);
    Touch({500, 400}, engine::Touch::Phase::Began);
    Step();
    EXPECT_EQ(probe->Count("down"), 1);
}

// ---- the gamepad service driving the module -------------------------------

class GamepadModuleTest : public uitest::UiScene {
protected:
    void SetUp() override
    {
        UiScene::SetUp();
        // Pins the static hook to a non-TV device, so that only a named joystick can become the
        // current one.
        Gamepad::usingTV = [] { return false; };
        pad = engine::GameObject::Create("global")->AddComponent<Gamepad>();
        module = AddModule();
        pad->nextGamepadCheck = -10.0f; // search at once
    }
    Gamepad* pad = nullptr;
    ZindleStandaloneInputModule* module = nullptr;
};

TEST_F(GamepadModuleTest, ControllerConfiguresTheModuleAndATouchStripsIt)
{
    input.SetJoystickNames({"Pad"});
    // The pad finds both the controller and the module in this frame, but no device is current
    // until a stick moves.
    Step();
    ASSERT_EQ(pad->inputModule(), module);
    EXPECT_TRUE(module->horizontalAxis.empty()); // stripped when found
    input.SetAxis("X axis", 0.8f);
    Step();
    EXPECT_EQ(module->horizontalAxis, "X axis");
    EXPECT_EQ(module->verticalAxis2, "6th axis");
    EXPECT_TRUE(module->verticalAxisInvert);
    // A controller steers through its axes, so it needs no key map for directions.
    EXPECT_FALSE(module->navigationPad.has_value());
    // The name has to be empty, because a named submit button makes the module ignore the key code
    // set next to it.
    EXPECT_TRUE(module->submitButton.empty());
    EXPECT_EQ(module->submitButtonKC, engine::KeyCode::JoystickButton0);
    // The mouse is switched off while the controller is in charge.
    EXPECT_TRUE(module->mouseDisabled());
    input.SetTouches({engine::Touch{}});
    Step();
    EXPECT_FALSE(Gamepad::UsingGamepad());
    EXPECT_TRUE(module->horizontalAxis.empty());
    input.SetTouches({});
    Step();
    Step(); // the stick still held brings it back and re-applies the names
    EXPECT_EQ(module->horizontalAxis, "X axis");
}

TEST_F(GamepadModuleTest, PopupPushAndPopRestoreTheScreensFirstButton)
{
    auto* screenButton = Widget<engine::Button>("screen", {200, 200});
    auto* popupButton = Widget<engine::Button>("popup", {400, 200});
    input.SetJoystickNames({"Pad"});
    input.SetAxis("X axis", 0.8f);
    Step(2);
    ASSERT_TRUE(Gamepad::UsingGamepad());
    // A new first button is selected at the next frame, whereas the push and pop below change the
    // selection within the call.
    Gamepad::SetFirstButtonForNavigation(screenButton);
    Step();
    EXPECT_EQ(eventSystem->currentSelectedGameObject(), screenButton->gameObject());
    Gamepad::PushFirstButtonForNavigation(popupButton);
    EXPECT_EQ(eventSystem->currentSelectedGameObject(), popupButton->gameObject());
    // The screen's button was saved by the push and becomes both the first button and the
    // selection again.
    Gamepad::PopFirstButtonForNavigation();
    EXPECT_EQ(Gamepad::GetFirstButtonForNavigation(), screenButton);
    EXPECT_EQ(eventSystem->currentSelectedGameObject(), screenButton->gameObject());
    Gamepad::PopFirstButtonForNavigation(); // empty stack: no first button
    EXPECT_EQ(Gamepad::GetFirstButtonForNavigation(), nullptr);
}

TEST_F(GamepadModuleTest, LinkButtonsHorizontallyByPosition)
{
    auto* b30 = Widget<engine::Button>("30", {30, 100});
    auto* b10 = Widget<engine::Button>("10", {10, 100});
    auto* b20 = Widget<engine::Button>("20", {20, 100});
    auto* off = Widget<engine::Button>("off", {15, 100});
    off->gameObject()->SetActive(false);
    Step();
    // Handed over out of order; the links follow the x position: 10, 20, 30. The inactive button
    // at 15 would fall between the first two, but it is skipped and keeps its own navigation mode.
    Gamepad::LinkButtonsHorizontally({b30, b10, off, b20});
    EXPECT_EQ(b10->navigation().mode, engine::Navigation::Mode::Explicit);
    EXPECT_EQ(b10->navigation().selectOnRight.Get(), b20);
    EXPECT_EQ(b20->navigation().selectOnRight.Get(), b30);
    EXPECT_EQ(b30->navigation().selectOnLeft.Get(), b20);
    EXPECT_EQ(b20->navigation().selectOnLeft.Get(), b10);
    EXPECT_EQ(off->navigation().mode, engine::Navigation::Mode::Automatic);
}

} // namespace

namespace {

class TouchModuleTest : public uitest::UiScene {
protected:
    korvan::ZindleTouchInputModule* AddTouchModule()
    {
        auto* m = eventSystem->gameObject()->AddComponent<korvan::ZindleTouchInputModule>();
        // Keeps the module running without having to ask for activation; the last test leaves this
        // off to check the asking itself.
        m->forceModuleActive = true;
        return m;
    }
};

TEST_F(TouchModuleTest, HeldFingerPressesEveryFrameAndLiftingClicksWhatIsUnder)
{
    AddTouchModule();
    auto* a = Widget<engine::Button>("a", {300, 300})->gameObject()->AddComponent<EventProbe>();
    auto* b = Widget<engine::Button>("b", {600, 300})->gameObject()->AddComponent<EventProbe>();
    Step();
    Touch({300, 300}, engine::Touch::Phase::Began);
    Step();
    Touch({300, 300}, engine::Touch::Phase::Stationary);
    Step(9);
    // One frame with the touch beginning and nine with it resting make ten presses.
    EXPECT_EQ(a->Count("down"), 10);
    Touch({600, 300}, engine::Touch::Phase::Ended); // lifted over the other button
    Step();
    input.SetTouches({});
    // The click belongs to whatever lies under the finger when it lifts, not to the widget that
    // was pressed.
    EXPECT_EQ(a->Count("click"), 0);
    EXPECT_EQ(b->Count("click"), 1);
}

TEST_F(TouchModuleTest, AsksToBeActiveOnlyWithATouchDown)
{
    auto* m = eventSystem->gameObject()->AddComponent<korvan::ZindleTouchInputModule>();
    Step();
    // With no touch the module does not ask to be active, which leaves room for another module.
    EXPECT_FALSE(m->ShouldActivateModule());
    Touch({10, 10}, engine::Touch::Phase::Began);
    Step();
    EXPECT_TRUE(m->ShouldActivateModule());
}

} // namespace
