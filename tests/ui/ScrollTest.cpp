/*
 * Drives a vertically scrolling view by stick input, move events and centring calls, and checks
 * the resulting positions and speeds against hand-worked numbers. The fixture builds a view 200
 * high over content 1000 high, which leaves a range of 800 to scroll through. Tests on the fixture
 * change the input or call the view, advance frames where the effect needs them, and read the
 * position or speed back. The target calculation is also checked on its own, without a scene.
 */
#include <gtest/gtest.h>

#include "UiSceneSupport.h"
#include "core/ZindleExtensions.h"
#include "ui/ScrollToSelected.h"
#include "ui/ZindleScrollRect.h"

namespace {

using korvan::Gamepad;
using korvan::ZindleScrollRect;

class ScrollTest : public uitest::UiScene {
protected:
    // The base set-up comes first because the scroll object is parented to the canvas it provides.
    void SetUp() override
    {
        UiScene::SetUp();
        Gamepad::usingTV = [] { return false; };
        engine::GameObject::Create("global")->AddComponent<Gamepad>();
        auto* go = engine::GameObject::Create("scroll", canvas->transform());
        auto* rect = go->AddComponent<engine::RectTransform>();
        rect->SetSizeDelta({200, 200});
        scroll = go->AddComponent<ZindleScrollRect>();
        auto* contentObject = engine::GameObject::Create("content", go->transform());
        content = contentObject->AddComponent<engine::RectTransform>();
        // Both anchors sit on the parent's top edge, so the size delta's 1000 is the full height,
        // while its 0 in x keeps the content as wide as the view.
        content->SetAnchors({0, 1}, {1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 1000});
        scroll->SetContent(content);
        scroll->SetHorizontal(false);
        scroll->SetMovementType(engine::ScrollRect::MovementType::Clamped);
        // Without inertia the view does not coast, so movement between two readings comes from the
        // input alone.
        scroll->SetInertia(false);
    }
    void UseController(float stickY)
    {
        input.SetJoystickNames({"Pad"});
        input.SetAxis("Y axis", -stickY); // the controller's Y axis reads inverted
        input.SetAxis("X axis", 0.9f);    // keeps the controller current
    }
    ZindleScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
};

TEST_F(ScrollTest, StickScrollsByItsSensitivityAboveTheThreshold)
{
    scroll->SetVerticalNormalizedPosition(0.5f);
    UseController(1.0f);
    // Two frames pass before the baseline is read, so the difference below covers one frame of
    // steady full stick.
    Step(2);
    float before = scroll->verticalNormalizedPosition();
    Step();
    EXPECT_NEAR(scroll->verticalNormalizedPosition() - before, 0.0175f, 1e-4f);
    UseController(0.5f); // 0.5 × 0.0175 is below the threshold
    // This frame takes in the weaker stick before the new baseline is read.
    Step();
    before = scroll->verticalNormalizedPosition();
    Step(3);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), before, 1e-5f);
}

TEST_F(ScrollTest, MovesBuildSpeedThatDecays)
{
    engine::AxisEventData up(eventSystem);
    up.moveVector = {0, 1};
    scroll->OnMove(up);
    EXPECT_FLOAT_EQ(scroll->ySpeed, 0.1f);
    scroll->OnMove(up);
    // The second move adds 0.2 where the first added 0.1, so repeated moves accelerate.
    EXPECT_FLOAT_EQ(scroll->ySpeed, 0.3f);
    EXPECT_EQ(scroll->xSpeed, 0.0f); // the view does not scroll sideways
    Step();
    // One frame without a move keeps nine tenths of the speed: 0.3 × 0.9 = 0.27.
    EXPECT_NEAR(scroll->ySpeed, 0.27f, 1e-5f);
}

TEST(ScrollToSelectedTest, TargetBringsTheElementIntoView)
{
    using korvan::ScrollToSelected;
    // Content 1000, view 200 (range 800), scrolled to 0.5 (d = 400); an
    // element of height 100 whose centre lies 900 above the content's bottom
    // (above the view's top at 600) is brought to h/2 below the top edge.
    auto target = ScrollToSelected::Target(1000.0f - 900.0f, 1000.0f, 200.0f, 100.0f, 0.5f);
    ASSERT_TRUE(target.has_value());
    // The top edge should end 50 above the centre, so the centre must lie at 600 - 50 = 550 in the
    // present view. It is 350 higher, which gives (400 + 350) / 800 = 0.9375.
    EXPECT_NEAR(*target, (400.0f + (900.0f - 550.0f)) / 800.0f, 1e-5f);
    // The element spans 450 to 550 and the view 400 to 600, so no target is returned.
    EXPECT_FALSE(ScrollToSelected::Target(1000.0f - 500.0f, 1000.0f, 200.0f, 100.0f, 0.5f)); // in view
    EXPECT_FALSE(ScrollToSelected::Target(0.0f, 200.0f, 200.0f, 100.0f, 0.0f)); // nothing to scroll
}

TEST_F(ScrollTest, CenterOnElementOnlyForItsOwnScrollView)
{
    scroll->SetHorizontal(false);
    auto* item = engine::GameObject::Create("item", content->transform())->AddComponent<engine::RectTransform>();
    item->SetAnchors({0.5f, 1}, {0.5f, 1});
    item->SetSizeDelta({100, 100});
    item->SetAnchoredPosition({0, -700});
    Step();
    glm::vec2 target = korvan::ZindleExtensions::GetContentScrollPositionTarget(*scroll, item->transform()->position());
    // The item sits 700 below the content's top (its pivot): clamp(700, -400, 400) + (-100) / 2.
    EXPECT_NEAR(target.y, 400.0f - 50.0f, 1e-3f);
    korvan::ZindleExtensions::CenterOnElement(*scroll, *item);
    // Centring writes the target straight to the content: 700 is clamped to half the range, 400,
    // and half the item's height comes off, leaving 350.
    EXPECT_NEAR(content->transform()->localPosition().y, 350.0f, 1e-3f);

    // This element hangs from the canvas and not from the content, so the call must leave the
    // content exactly where it was.
    auto* stranger = engine::GameObject::Create("stranger", canvas->transform())->AddComponent<engine::RectTransform>();
    float y = content->transform()->localPosition().y;
    korvan::ZindleExtensions::CenterOnElement(*scroll, *stranger);
    EXPECT_EQ(content->transform()->localPosition().y, y);
    EXPECT_EQ(korvan::ZindleExtensions::ToVector4(engine::Rect(1, 2, 3, 4)), glm::vec4(1, 2, 3, 4));
}

} // namespace
