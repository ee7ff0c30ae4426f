// Scroll views, sliders, scrollbars and toggles driven as a player would.

#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/UiTestSupport.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace {

using engine::ScrollRect;

class ScrollViewTest : public uitest::UiFixture {
protected:
    // Builds a view whose content height is worked out by layout and not set by hand: the items
    // ask for a height, the column adds them up, and the fitter gives the sum to the content. The
    // closing Step lets this settle before a test reads it.
    void SetUp() override
    {
        UiFixture::SetUp();
        auto* c = MakeCanvas();
        MakeEventSystem();
        // A 200 × 200 view at (100, 100) onto a column of 20 items 50 high.
        auto* view = MakeImage(c->transform(), "view", {100, 100}, {200, 200});
        view->gameObject()->AddComponent<engine::RectMask>();
        scroll = view->gameObject()->AddComponent<ScrollRect>();
        scroll->SetHorizontal(false);
        content = MakeRect(view->transform(), "content", {0, 0}, {0, 0});
        // Fixed to the view's top edge and stretched across its width. With the pivot at the top
        // left, the content grows downwards, and its anchored y is the distance scrolled: 0 at the
        // top, larger further down.
        content->SetAnchors({0, 1}, {1, 1});
        content->SetPivot({0, 1});
        content->SetAnchoredPosition({0, 0});
        auto* column = content->gameObject()->AddComponent<engine::VerticalLayoutGroup>();
        column->SetChildForceExpandHeight(false);
        content->gameObject()->AddComponent<engine::ContentSizeFitter>()->SetVerticalFit(
            engine::ContentSizeFitter::FitMode::PreferredSize);
        for (int i = 0; i < 20; ++i) {
            auto* item = MakeImage(content->transform(), "item" + std::to_string(i), {0, 0}, {10, 10});
            // The layout element's 50 counts, not the 10 the image was made with.
            item->gameObject()->AddComponent<engine::LayoutElement>()->SetPreferredHeight(50);
        }
        scroll->SetContent(content);
        Step();
    }
    ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
};

TEST_F(ScrollViewTest, TheNormalizedPositionSpansTheScrollableRange)
{
    // 20 items of 50 make 1000. Less the 200 of the view, that leaves 800 to scroll.
    EXPECT_FLOAT_EQ(content->rect().height, 1000.0f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-5f); // at the top
    scroll->SetVerticalNormalizedPosition(0.0f);
    // The normalized position runs the other way from the offset: y = (1 - position) × 800, so 0
    // gives 800 and 0.25 gives 600.
    EXPECT_NEAR(content->anchoredPosition().y, 800.0f, 1e-3f);
    scroll->SetVerticalNormalizedPosition(0.25f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.25f, 1e-5f);
    EXPECT_NEAR(content->anchoredPosition().y, 600.0f, 1e-3f);
    // A NaN is refused and the position before it is kept.
    scroll->SetVerticalNormalizedPosition(std::nanf(""));
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.25f, 1e-5f);
    // Only the items in view are drawn.
    Step();
    // One item is the view's own image. Four rows of 50 fill the 200 px, and the limit leaves room
    // for two more at the edges.
    EXPECT_LE(canvas.items().size(), 1u + 6u);
}

TEST_F(ScrollViewTest, ADragMovesTheContentAndInertiaCarriesItOn)
{
    // Up by 150 px over 5 frames, then let go.
    input.AtFrame(1).TouchDown(0, {200, 150});
    // Frames 2 to 6 put the finger at 180, 210, 240, 270 and 300.
    for (int i = 1; i <= 5; ++i)
        input.AtFrame(1 + static_cast<uint64_t>(i)).TouchMove(0, {200, 150.0f + 30.0f * i});
    input.AtFrame(7).TouchUp(0, {200, 300});
    Step(6);
    const float dragged = content->anchoredPosition().y;
    EXPECT_NEAR(dragged, 120.0f, 1e-3f); // the first 30 px crossed the threshold and started the drag
    // Frame 7 lifts the finger; movement after this is inertia alone.
    Step();
    const float released = content->anchoredPosition().y;
    Step(10);
    EXPECT_GT(content->anchoredPosition().y, released + 10.0f);
    // Five seconds at 60 frames a second. The speed must end at exactly zero and not just fade
    // towards it, so the checks below compare exactly.
    Step(300);
    const float rest = content->anchoredPosition().y;
    Step();
    EXPECT_EQ(content->anchoredPosition().y, rest);
    EXPECT_EQ(scroll->velocity(), glm::vec2(0.0f));
}

TEST_F(ScrollViewTest, PulledPastItsEndTheContentSpringsBack)
{
    // The content is already at its top, so a downward drag pulls it past the end and its y goes
    // below zero.
    input.AtFrame(1).TouchDown(0, {200, 250});
    input.AtFrame(2).TouchMove(0, {200, 200});
    input.AtFrame(3).TouchMove(0, {200, 100});
    Step(3);
    const float pulled = content->anchoredPosition().y;
    EXPECT_LT(pulled, 0.0f);
    EXPECT_GT(pulled, -100.0f); // rubber: less than the finger moved
    input.AtFrame(4).TouchUp(0, {200, 100});
    // With the finger lifted, the content has about a second to return to its end.
    Step(60);
    EXPECT_NEAR(content->anchoredPosition().y, 0.0f, 0.5f);

    scroll->SetMovementType(ScrollRect::MovementType::Clamped);
    // The last Step ended at frame 63, so the next ten, 64 to 73, cover this drag. The finger is
    // not lifted: the content is at 0 because it was held there, not because it sprang back.
    input.AtFrame(70).TouchDown(0, {200, 250}).AtFrame(71).TouchMove(0, {200, 200}).AtFrame(72).TouchMove(0, {200, 100});
    Step(10);
    EXPECT_NEAR(content->anchoredPosition().y, 0.0f, 1e-3f);
}

TEST_F(ScrollViewTest, TheWheelAndAScrollbarMoveTheView)
{
    // The pointer has to be over the view before the wheel turns, because the scroll goes to what
    // lies under it.
    input.AtFrame(1).MouseMove({200, 200}).AtFrame(2).Scroll({0, -2});
    Step(2);
    EXPECT_NEAR(content->anchoredPosition().y, 40.0f, 1e-3f); // two notches down, 20 a notch

    auto* bar = MakeRect(scroll->transform()->parent(), "bar", {310, 100}, {20, 200});
    auto* handle = MakeRect(bar->transform(), "handle", {0, 0}, {0, 0});
    auto* scrollbar = bar->gameObject()->AddComponent<engine::Scrollbar>();
    scrollbar->SetHandleRect(handle);
    // Value 1 is then at the top, as with the view's normalized position, so the two can be
    // compared directly.
    scrollbar->SetDirection(engine::Scrollbar::Direction::BottomToTop);
    scroll->SetVerticalScrollbar(scrollbar);
    Step();
    // The handle shows the visible share of the content: 200 / 1000 = 0.2.
    EXPECT_NEAR(scrollbar->size(), 0.2f, 1e-4f);
    // After 40 px of scrolling both stand at 1 - 40 / 800 = 0.95.
    EXPECT_NEAR(scrollbar->value(), scroll->verticalNormalizedPosition(), 1e-5f);
    // The link works both ways: setting the bar moves the view at once, with no frame between.
    scrollbar->SetValue(0.0f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-5f);
    Step();
    // The handle is placed by its anchors. At value 0 and size 0.2 it covers the lowest fifth of
    // the bar.
    EXPECT_NEAR(handle->anchorMin().y, 0.0f, 1e-5f);
    EXPECT_NEAR(handle->anchorMax().y, 0.2f, 1e-5f);
}

class ControlsTest : public uitest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        root = MakeCanvas()->transform();
        MakeEventSystem();
    }
    engine::Transform* root = nullptr;
};

TEST_F(ControlsTest, ASliderFollowsThePointerAndClampsItsValue)
{
    auto* area = MakeImage(root, "slider", {100, 100}, {200, 20});
    auto* slider = area->gameObject()->AddComponent<engine::Slider>();
    auto* fillArea = MakeRect(area->transform(), "fillArea", {0, 0}, {200, 20});
    // Made without a size because the slider stretches it through its anchors.
    auto* fill = MakeRect(fillArea->transform(), "fill", {0, 0}, {0, 0});
    slider->SetFillRect(fill);
    slider->SetMinValue(10);
    slider->SetMaxValue(20);
    std::vector<float> heard;
    slider->onValueChanged().AddListener([&](float v) { heard.push_back(v); });
    input.AtFrame(1).TouchDown(0, {150, 110}).AtFrame(2).TouchMove(0, {250, 110}).AtFrame(3).TouchUp(0, {250, 110});
    Step(3);
    // The track runs from x = 100 to 300. A press at 150 is a quarter along, 10 + 0.25 × 10 =
    // 12.5, and the move to 250 is three quarters, 17.5. The press itself already sets the value.
    EXPECT_EQ(heard, (std::vector<float>{12.5f, 17.5f}));
    EXPECT_FLOAT_EQ(fill->anchorMax().x, 0.75f);
    // Past the maximum of 20, so the value stops there.
    slider->SetValue(99);
    EXPECT_EQ(slider->value(), 20.0f);
    slider->SetWholeNumbers(true);
    // Rounded to the nearest whole number, 13, and not cut down to 12.
    slider->SetValue(12.6f);
    EXPECT_EQ(slider->value(), 13.0f);
    // Clamping and rounding would let a NaN through, so it has to be refused; the value stays at
    // 13.
    slider->SetValue(std::nanf(""));
    EXPECT_EQ(slider->value(), 13.0f);
}

TEST_F(ControlsTest, AToggleGroupKeepsOneOn)
{
    auto* group = MakeRect(root, "group", {0, 0}, {10, 10})->gameObject()->AddComponent<engine::ToggleGroup>();
    auto* a = MakeImage(root, "a", {0, 100}, {50, 50})->gameObject()->AddComponent<engine::Toggle>();
    auto* b = MakeImage(root, "b", {100, 100}, {50, 50})->gameObject()->AddComponent<engine::Toggle>();
    a->SetGroup(group);
    b->SetGroup(group);
    a->SetIsOn(true);
    int changes = 0;
    // Added after a was switched on, so the count covers just the change that b causes.
    a->onValueChanged().AddListener([&](bool) { ++changes; });
    // Switching b on makes the group switch a off, and a's listeners hear that as an ordinary
    // change, once.
    b->SetIsOn(true);
    EXPECT_FALSE(a->isOn());
    EXPECT_EQ(changes, 1);
    // Clicking the one that is on leaves it on.
    input.AtFrame(1).TouchDown(0, {120, 120}).AtFrame(2).TouchUp(0, {120, 120});
    Step(2);
    EXPECT_TRUE(b->isOn());
    // From here a click may turn off the toggle that is on and leave the group with none.
    group->SetAllowSwitchOff(true);
    input.AtFrame(3).TouchDown(0, {120, 120}).AtFrame(4).TouchUp(0, {120, 120});
    Step(2);
    EXPECT_FALSE(b->isOn());
    EXPECT_FALSE(group->AnyTogglesOn());
}

} // namespace
