/*
 * Tests the touch controls: the rule that tells a jump swipe from other gestures, a button held
 * while a finger is over it, and a zone that turns drags and taps into steps. The swipe rule and
 * the drag steps are called directly with plain numbers, while the button and tap tests need a
 * scene. Results are collected through callbacks into lists, so the order and number of calls are
 * checked as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "UiSceneSupport.h"
#include "ui/DragInputZone.h"
#include "ui/UISoftButton.h"

namespace {

using korvan::DragInputZone;
using korvan::UISoftButton;

TEST(SoftButtonSwipeTest, JumpSwipeTable)
{
    // The cases bracket the limits without pinning them: at this height 150 is long enough and 90
    // is not, 0.15 s is quick enough and 0.25 s is not. The slanted case (75, 129.9) has length
    // 150 and leans by atan(75 / 129.9), about 30 degrees.
    const float H = 1000.0f;
    struct Case {
        const char* name;
        glm::vec2 d;
        float seconds;
        bool jump;
    } cases[] = {
        {"straight up, quick", {0, 150}, 0.15f, true},
        {"too slow", {0, 150}, 0.25f, false},
        {"too short", {0, 90}, 0.1f, false},
        {"45 degrees", {150, 150}, 0.1f, false},
        {"30 degrees from vertical", {75.0f, 129.9f}, 0.1f, true},
        {"a tap", {0, 0}, 0.05f, false},
        {"down", {0, -200}, 0.05f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The swipe starts away from the origin, so the result must depend on the difference
        // between the two points.
        EXPECT_EQ(UISoftButton::IsJumpSwipe({100, 100}, glm::vec2(100, 100) + c.d, c.seconds, H), c.jump);
    }
}

class SoftButtonTest : public uitest::UiScene {
protected:
    void SetUp() override
    {
        UiScene::SetUp();
        UISoftButton::setDown.Set([this](UISoftButton::InputKey key, bool down) {
            log.push_back(std::to_string(static_cast<int>(key)) + (down ? " down" : " up"));
        });
    }
    void TearDown() override
    {
        // The static hook holds a lambda that captures this fixture, so it must be cleared before
        // the fixture is destroyed.
        UISoftButton::setDown.Clear();
        UiScene::TearDown();
    }
    std::vector<std::string> log;
};

TEST_F(SoftButtonTest, HoldsWhileOverAndReleasesOnExit)
{
    AddModule();
    auto* button = Widget<UISoftButton>("left", {300, 300}, {200, 200});
    button->input = UISoftButton::InputKey::Left;
    Step();
    Touch({300, 300}, engine::Touch::Phase::Began);
    Step(2);
    EXPECT_TRUE(button->isDown());
    EXPECT_EQ(log, (std::vector<std::string>{"0 down"}));
    Touch({900, 300}, engine::Touch::Phase::Moved); // slides off
    Step(2);
    EXPECT_FALSE(button->isDown());
    EXPECT_EQ(log.back(), "0 up");
    // Coming back presses the button again without a new Began phase.
    Touch({300, 300}, engine::Touch::Phase::Moved); // and back on
    Step(2);
    EXPECT_TRUE(button->isDown());
    button->gameObject()->SetActive(false); // disabling releases at once
    EXPECT_EQ(log.back(), "0 up");
    input.SetTouches({});
}

TEST(DragInputZoneTest, StepsAskTheOwnerAndWrap)
{
    DragInputZone zone;
    zone.incrementSize = 100;
    std::vector<int> asked;
    bool allow = true;
    zone.onDirectionIncrement = [&](int s) {
        asked.push_back(s);
        return allow;
    };
    // Dragging keeps the offset from settling back, so only the step logic changes the value.
    zone.dragging = true;
    zone.value = 120; // a drag of 120 against the axis
    zone.Step(1.0f / 60.0f);
    EXPECT_EQ(asked, (std::vector<int>{1}));
    // An accepted step moves the offset by two step sizes, 120 - 200 = -80, so the drag carries on
    // from the opposite side.
    EXPECT_FLOAT_EQ(zone.value, -80.0f);
    // Progression is the offset over twice the step size: -80 / 200 = -0.4. It therefore runs from
    // -0.5 to 0.5.
    EXPECT_FLOAT_EQ(zone.progression(), -0.4f);
    allow = false;
    zone.value = 120;
    zone.Step(1.0f / 60.0f);
    // When the owner refuses, the offset stops at the step size and does not wrap.
    EXPECT_FLOAT_EQ(zone.value, 100.0f);
    EXPECT_FLOAT_EQ(zone.progression(), 0.5f);
    asked.clear();
    zone.value = 100; // exactly the step size: no step
    zone.Step(1.0f / 60.0f);
    EXPECT_TRUE(asked.empty());

    // Released, the offset settles back towards 0.
    zone.dragging = false;
    zone.value = 50;
    // Two seconds of frames bring 50 to within 0.5 of zero. The approach is gradual, hence the
    // tolerance.
    for (int i = 0; i < 120; ++i)
        zone.Step(1.0f / 60.0f);
    EXPECT_NEAR(zone.value, 0.0f, 0.5f);
}

class DragZoneSceneTest : public uitest::UiScene {};

TEST_F(DragZoneSceneTest, TapsSplitTheZoneInThirds)
{
    auto* go = engine::GameObject::Create("zone", canvas->transform());
    auto* rect = go->AddComponent<engine::RectTransform>();
    rect->SetAnchors({0, 0}, {0, 0});
    rect->SetSizeDelta({300, 100});
    rect->SetAnchoredPosition({150, 50}); // spans x 0..300
    auto* zone = go->AddComponent<DragInputZone>();
    std::vector<int> shifts;
    int focus = 0;
    zone->onShiftClick = [&](int k) { shifts.push_back(k); };
    zone->onFocusClick = [&] { ++focus; };
    Step();
    // The borders lie at 100 and 200, so these taps give a shift of -1, a focus click and a shift
    // of +1.
    zone->Tap(50);
    zone->Tap(150);
    zone->Tap(250);
    EXPECT_EQ(shifts, (std::vector<int>{-1, 1}));
    EXPECT_EQ(focus, 1);
    zone->dragging = true;
    zone->Tap(50); // ignored while dragging
    zone->dragging = false;
    zone->tapNavigation = false;
    zone->Tap(50);
    // The count is still 2: neither the tap during the drag nor the one with tap navigation off
    // added a shift.
    EXPECT_EQ(shifts.size(), 2u);
}

} // namespace
