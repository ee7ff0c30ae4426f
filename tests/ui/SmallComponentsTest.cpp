/*
 * Exercises small UI helpers in a live scene: blinking, dimming, opting out of layout, idle
 * rotation and rectangle conversion. Time advances by Step at 60 frames a second, so durations
 * appear as frame counts. Where a component needs its fields before it is first enabled, the test
 * adds it to an inactive object, fills the fields and then activates the object.
 */
#include <gtest/gtest.h>

#include "UiSceneSupport.h"
#include "engine/scene/Screen.h"
#include "engine/ui/LayoutElement.h"
#include "ui/BlinkTimer.h"
#include "ui/DimButtonHierarchy.h"
#include "ui/IgnoreLayout.h"
#include "ui/Pivot.h"
#include "ui/RectTransformExtension.h"

namespace {

class SmallComponentsTest : public uitest::UiScene {};

TEST_F(SmallComponentsTest, BlinkTimerShowsThenBlinksFasterThenStops)
{
    auto* go = engine::GameObject::Create("visual", canvas->transform());
    go->AddComponent<engine::RectTransform>();
    auto* image = go->AddComponent<engine::Image>();
    auto* off = engine::GameObject::Create("off", go->transform());
    off->AddComponent<engine::RectTransform>();
    auto* offImage = off->AddComponent<engine::Image>();
    offImage->SetEnabled(false); // disabled at the first show: never controlled
    auto* timer = go->AddComponent<korvan::BlinkTimer>();
    // Asks for a 2 s delay followed by 3 s of blinking, which makes 300 frames in total.
    timer->Play(2.0f, 3.0f);
    // Of the two images in the hierarchy only the enabled one is taken under control, so the
    // disabled child is never switched on by the blinking.
    EXPECT_EQ(timer->rendererCount(), 1u);
    // One frame short of the 2 s delay, which is 120 frames.
    Step(119);
    EXPECT_TRUE(image->enabled()); // the delay: shown
    // Then toggles every 1/8 s: count the changes over the next two seconds.
    int changes = 0;
    bool last = image->enabled();
    for (int i = 0; i < 120; ++i) {
        Step();
        if (image->enabled() != last)
            ++changes;
        last = image->enabled();
    }
    // 2 s divided by 1/8 s is 16 changes. The tolerance of 1 covers a change that falls on either
    // side of the counted frames.
    EXPECT_NEAR(changes, 16, 1);
    changes = 0;
    // The remaining second is 60 frames; the extra 10 carry the run past the end, so the timer has
    // disabled itself by the checks below.
    for (int i = 0; i < 70; ++i) {
        Step();
        if (image->enabled() != last)
            ++changes;
        last = image->enabled();
    }
    EXPECT_NEAR(changes, 16, 1); // every 1/16 s in the last second
    EXPECT_FALSE(timer->enabled());
    EXPECT_FALSE(offImage->enabled());
}

TEST_F(SmallComponentsTest, DimmedWhileNotInteractableAndRestoredExactly)
{
    auto* button = Widget<engine::Button>("button", {100, 100});
    auto* image = button->gameObject()->GetComponent<engine::Image>();
    image->SetColor(engine::Color(0.5f, 1.0f, 0.25f, 0.5f));
    // The object is inactive while the component is added, so the image list is filled before the
    // component is enabled.
    button->gameObject()->SetActive(false);
    auto* dim = button->gameObject()->AddComponent<korvan::DimButtonHierarchy>();
    dim->images.emplace_back(image);
    button->gameObject()->SetActive(true);
    button->SetInteractable(false);
    Step();
    // The colour channels are multiplied by 0.4, for example 0.5 × 0.4 = 0.2, while alpha is set
    // to 1 and not scaled.
    EXPECT_EQ(image->color(), engine::Color(0.2f, 0.4f, 0.1f, 1.0f));
    button->SetInteractable(true);
    Step();
    // The alpha of 0.5 cannot be worked back from the dimmed 1.0, so the original colour has to be
    // remembered.
    EXPECT_EQ(image->color(), engine::Color(0.5f, 1.0f, 0.25f, 0.5f));
}

TEST_F(SmallComponentsTest, IgnoreLayoutMarksAndRemovesItself)
{
    auto* go = engine::GameObject::Create("element", canvas->transform());
    go->AddComponent<engine::RectTransform>();
    auto* element = go->AddComponent<engine::LayoutElement>();
    // The layout element is marked as soon as the component is added, before a frame has run. Its
    // removal is checked only after the next frame.
    go->AddComponent<korvan::IgnoreLayout>();
    EXPECT_TRUE(element->ignoreLayout());
    Step();
    EXPECT_EQ(go->GetComponent<korvan::IgnoreLayout>(), nullptr);
}

TEST_F(SmallComponentsTest, PivotIdlesAtItsAutoSpeedAndAQuickTapPauses)
{
    auto* go = engine::GameObject::Create("preview");
    go->SetActive(false);
    auto* pivot = go->AddComponent<korvan::Pivot>();
    pivot->autoSpeed = {30, 0};
    go->SetActive(true);
    Step();
    glm::vec3 before = go->transform()->eulerAngles();
    Step();
    // The speed is in degrees per frame, and its x part turns the object about the y axis. Adding
    // 360 before the modulo handles a wrap: from 350 to 20 gives -330 + 360 = 30.
    EXPECT_NEAR(std::fmod(go->transform()->eulerAngles().y - before.y + 360.0f, 360.0f), 30.0f, 1e-2f);
    engine::PointerEventData e(eventSystem);
    pivot->OnPointerDown(e);
    pivot->OnPointerUp(e); // within 0.07 s
    EXPECT_TRUE(pivot->paused);
    before = go->transform()->eulerAngles();
    // Three unpaused frames would have turned it by 90 degrees.
    Step(3);
    EXPECT_NEAR(go->transform()->eulerAngles().y, before.y, 1e-3f);
    e.delta = {5, 0};
    pivot->OnDrag(e); // a drag resumes
    EXPECT_FALSE(pivot->paused);
}

TEST_F(SmallComponentsTest, ScreenRectAndCanvasPosition)
{
    engine::Screen::SetSize(1000, 800);
    Step();
    auto* go = engine::GameObject::Create("quarter", canvas->transform());
    auto* rect = go->AddComponent<engine::RectTransform>();
    // The anchors span the left half and the top half of the canvas, and a zero size delta makes
    // the rectangle fill that area exactly: 500 by 400.
    rect->SetAnchors({0, 0.5f}, {0.5f, 1});
    rect->SetSizeDelta({0, 0});
    Step();
    engine::Rect r = korvan::RectTransformExtension::GetScreenRect(*rect, *canvas);
    EXPECT_NEAR(r.x, 0.0f, 1e-3f);
    // The top half starts at 0, so the screen rectangle's y is measured from the top edge
    // downwards.
    EXPECT_NEAR(r.y, 0.0f, 1e-3f);
    EXPECT_NEAR(r.width, 500.0f, 1e-3f);
    EXPECT_NEAR(r.height, 400.0f, 1e-3f);

    auto* canvasRect = canvas->GetComponent<engine::RectTransform>();
    glm::vec3 p = korvan::RectTransformExtension::WorldToCanvasPosition(*canvasRect, {0.5f, 0.5f, 10.0f});
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.y, 0.0f, 1e-3f);
    // The screen size is static state and would otherwise carry over into later tests.
    engine::Screen::Reset();
}

} // namespace
