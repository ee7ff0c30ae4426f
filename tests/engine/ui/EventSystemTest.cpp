// A person's pointer and gamepad sessions played through scripted input
// against real UI objects: what each handler hears, and in which frame.

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/UiTestSupport.h"

namespace {

using engine::GameObject;
using engine::PointerEventData;

// The engine creates the recorders through AddComponent, so they reach the running test's log
// through this pointer. It is null outside a test, and Note then writes nothing.
std::vector<std::string>* g_log = nullptr;
// Entries read "object:event", for example "item:down", so one log shows both the order of events
// and who heard them.
void Note(const engine::Component& c, const char* what)
{
    if (g_log)
        g_log->push_back(c.gameObject()->name() + ":" + what);
}

// Something pressed and clicked (a list item).
class ClickRecorder : public engine::Component,
                      public engine::IPointerEnterHandler,
                      public engine::IPointerExitHandler,
                      public engine::IPointerDownHandler,
                      public engine::IPointerUpHandler,
                      public engine::IPointerClickHandler {
public:
    void OnPointerEnter(PointerEventData&) override { Note(*this, "enter"); }
    void OnPointerExit(PointerEventData&) override { Note(*this, "exit"); }
    void OnPointerDown(PointerEventData&) override { Note(*this, "down"); }
    void OnPointerUp(PointerEventData&) override { Note(*this, "up"); }
    void OnPointerClick(PointerEventData& e) override
    {
        Note(*this, "click");
        // Kept from the event, so a test can tell a single tap from the second of two quick ones.
        clickCount = e.clickCount;
    }
    int clickCount = 0;
};

// Something dragged (the list holding the items).
class DragRecorder : public engine::Component,
                     public engine::IInitializePotentialDragHandler,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler,
                     public engine::IDropHandler {
public:
    void OnInitializePotentialDrag(PointerEventData&) override { Note(*this, "potentialDrag"); }
    void OnBeginDrag(PointerEventData&) override { Note(*this, "beginDrag"); }
    void OnDrag(PointerEventData& e) override
    {
        Note(*this, "drag");
        // Shows that the handler gets the pointer's position of the frame in which it is called.
        lastDragPosition = e.position;
    }
    void OnEndDrag(PointerEventData&) override { Note(*this, "endDrag"); }
    void OnDrop(PointerEventData&) override { Note(*this, "drop"); }
    glm::vec2 lastDragPosition{0.0f};
};

class PointerSessionTest : public uitest::UiFixture {
protected:
    // The item listens for presses and clicks, and the list around it for drags. A press on the
    // item therefore has two receivers, and the tests can check which of them hears what.
    void SetUp() override
    {
        UiFixture::SetUp();
        g_log = &log;
        auto* canvas = MakeCanvas();
        MakeEventSystem();
        // A list at (100, 100)-(500, 500) with an item in it.
        list = MakeImage(canvas->transform(), "list", {100, 100}, {400, 400})->gameObject();
        list->AddComponent<DragRecorder>();
        item = MakeImage(list->transform(), "item", {50, 50}, {200, 100})->gameObject();
        clicks = item->AddComponent<ClickRecorder>();
        Step(); // frame 0: layout and placement settle
    }
    void TearDown() override
    {
        // Cut off before the base teardown, so that a handler called while objects go away cannot
        // write to the log.
        g_log = nullptr;
        UiFixture::TearDown();
    }

    // The log of one frame.
    std::vector<std::string> Frame()
    {
        // Cleared before the step and returned as a copy, so each call gives the events of exactly
        // one frame.
        log.clear();
        Step();
        return log;
    }

    std::vector<std::string> log;
    GameObject* list = nullptr;
    GameObject* item = nullptr;
    ClickRecorder* clicks = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(PointerSessionTest, PressDragPastTheThresholdAndReleaseReachTheDraggedListNotTheItem)
{
    // The item spans screen (150, 150)-(350, 250).
    input.AtFrame(1).TouchDown(0, {200, 200});
    input.AtFrame(2).TouchMove(0, {205, 200});  // 5 px: under the 10 px threshold
    input.AtFrame(3).TouchMove(0, {225, 200});  // 25 px: a drag
    input.AtFrame(4).TouchMove(0, {260, 210});
    input.AtFrame(5).TouchUp(0, {260, 210});

    // The item has no drag handler, so the potential drag goes up to its parent, the list, in the
    // same frame as the press.
    EXPECT_EQ(Frame(), (Log{"item:enter", "item:down", "list:potentialDrag"}));
    EXPECT_EQ(Frame(), Log{});
    // Once the drag begins, the item is told the press is over before the first drag event is
    // sent. This is what rules out a click later.
    EXPECT_EQ(Frame(), (Log{"list:beginDrag", "item:up", "list:drag"}));
    EXPECT_EQ(Frame(), Log{"list:drag"});
    EXPECT_EQ(list->GetComponent<DragRecorder>()->lastDragPosition, glm::vec2(260, 210));
    // The press went to the drag: no click, a drop and the drag's end, and
    // the lifted finger leaves the item.
    EXPECT_EQ(Frame(), (Log{"list:drop", "list:endDrag", "item:exit"}));
    EXPECT_EQ(Frame(), Log{});
}

TEST_F(PointerSessionTest, ATapClicksAndTwoQuickTapsCountTwo)
{
    input.AtFrame(1).TouchDown(0, {200, 200}).AtFrame(2).TouchUp(0, {200, 200});
    // The second tap lands a pixel or two away from the first and still counts as part of the same
    // series.
    input.AtFrame(4).TouchDown(0, {202, 201}).AtFrame(5).TouchUp(0, {202, 201});
    EXPECT_EQ(Frame(), (Log{"item:enter", "item:down", "list:potentialDrag"}));
    // A lifted finger is no longer anywhere on the screen, so the exit comes in the same frame as
    // the click.
    EXPECT_EQ(Frame(), (Log{"item:up", "item:click", "item:exit"}));
    EXPECT_EQ(clicks->clickCount, 1);
    // Plays frames 3 to 5: an empty one, then the second tap's press and release.
    Step(3);
    EXPECT_EQ(clicks->clickCount, 2); // 3 frames (0.05 s) apart
}

TEST_F(PointerSessionTest, WithoutTheWindowsFocusNothingIsHeard)
{
    // The script still delivers the touch; the event system has to ignore it while the window is
    // out of focus.
    input.SetFocus(false);
    input.AtFrame(1).TouchDown(0, {200, 200}).AtFrame(2).TouchUp(0, {200, 200});
    Step(2);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(engine::EventSystem::current()->isFocused());
}

TEST_F(PointerSessionTest, ReleasingOffTheItemDoesNotClickIt)
{
    // The point (600, 600) is outside the list as well, whose far corner is at (500, 500).
    input.AtFrame(1).TouchDown(0, {200, 200}).AtFrame(2).TouchMove(0, {600, 600}).AtFrame(3).TouchUp(0, {600, 600});
    Step(3);
    // Just the click matters here, so the test counts it and leaves the other events open.
    EXPECT_EQ(std::count(log.begin(), log.end(), "item:click"), 0);
}

TEST_F(PointerSessionTest, TheDragThresholdGrowsWithTheScreenDensity)
{
    engine::Screen::SetDpi(480.0f);
    engine::EventSystem::current()->SetScaleDragThresholdWithDpi(true);
    // The 10 px threshold is meant for 160 dpi: 10 × 480 / 160 = 30. The move of 25 px stays under
    // it, and the one of 31 px passes.
    EXPECT_EQ(engine::EventSystem::current()->effectiveDragThreshold(), 30);
    input.AtFrame(1).TouchDown(0, {200, 200});
    input.AtFrame(2).TouchMove(0, {225, 200}); // 25 px: still a press at 480 dpi
    input.AtFrame(3).TouchMove(0, {231, 200});
    // Plays the press of frame 1, whose events other tests check.
    Frame();
    EXPECT_EQ(Frame(), Log{});
    EXPECT_EQ(Frame(), (Log{"list:beginDrag", "item:up", "list:drag"}));
}

TEST_F(PointerSessionTest, TheMouseEntersClicksAndScrollsLikeAFinger)
{
    input.AtFrame(1).MouseMove({200, 200});
    input.AtFrame(2).MouseDown(0).AtFrame(3).MouseUp(0);
    input.AtFrame(4).MouseMove({700, 700});
    EXPECT_EQ(Frame(), Log{"item:enter"});
    EXPECT_EQ(Frame(), (Log{"item:down", "list:potentialDrag"}));
    // Unlike a finger, the mouse is still over the item after its button is released, so no exit
    // comes until it moves away in the next frame.
    EXPECT_EQ(Frame(), (Log{"item:up", "item:click"}));
    EXPECT_EQ(Frame(), Log{"item:exit"});
}

// Handlers that change the handlers of their object while a click is sent.
class Meddler : public engine::Component, public engine::IPointerClickHandler {
public:
    void OnPointerClick(PointerEventData&) override
    {
        Note(*this, "meddler");
        // Acts on the first click alone; otherwise the second dispatch would add one more recorder
        // and spoil the counts.
        if (!meddled) {
            meddled = true;
            gameObject()->AddComponent<ClickRecorder>();
            if (victim)
                victim->SetEnabled(false);
        }
    }
    bool meddled = false;
    engine::Component* victim = nullptr;
};

TEST_F(PointerSessionTest, AHandlerChangingHandlersChangesNothingInThatDispatch)
{
    auto* target = MakeImage(MakeCanvas("Other")->transform(), "target", {0, 0}, {10, 10})->gameObject();
    // Added before the victim, so it is called first and makes its changes while the victim's turn
    // is still to come.
    auto* meddler = target->AddComponent<Meddler>();
    auto* victim = target->AddComponent<ClickRecorder>();
    meddler->victim = victim;
    PointerEventData data(engine::EventSystem::current());

    // Called directly, without input or a frame. The handlers to call are settled before the first
    // one runs, so changes made by that one take effect from the next dispatch.
    engine::ExecuteEvents::Execute<engine::IPointerClickHandler>(target, data);
    // The disabled handler still heard this click; the added one did not.
    EXPECT_EQ(log, (Log{"target:meddler", "target:click"}));
    log.clear();
    engine::ExecuteEvents::Execute<engine::IPointerClickHandler>(target, data);
    EXPECT_EQ(log, (Log{"target:meddler", "target:click"})); // now the added one, not the disabled one
    // The victim and the one added by the meddler: disabling a component does not remove it.
    EXPECT_EQ(target->GetComponents<ClickRecorder>().size(), 2u);
    EXPECT_FALSE(victim->enabled());
}

TEST_F(PointerSessionTest, AClickListenerAddingAndRemovingListenersChangesNothingInThatClick)
{
    auto* button = MakeImage(list->transform(), "button", {250, 250}, {100, 100})->gameObject()->AddComponent<engine::Button>();
    std::vector<std::string> heard;
    // Declared ahead of the first listener, which captures it by reference and reads it when
    // clicked. By then the line that adds the second listener has filled it in.
    engine::UIEvent<>::Token second = 0;
    button->onClick().AddListener([&] {
        heard.push_back("first");
        button->onClick().RemoveListener(second);
        button->onClick().AddListener([&] { heard.push_back("added"); });
    });
    second = button->onClick().AddListener([&] { heard.push_back("second"); });
    // The button is at (100 + 250, 100 + 250) and 100 wide and high, so (400, 400) is its centre.
    input.AtFrame(1).TouchDown(0, {400, 400}).AtFrame(2).TouchUp(0, {400, 400});
    Step(2);
    // The click calls the listeners that were there when it began: the removed one is still heard
    // and the added one is not.
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
}

// Gamepad navigation over a 3 × 3 grid of buttons.
class GridNavigationTest : public uitest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        auto* canvas = MakeCanvas();
        es = MakeEventSystem();
        // Three rows of 50 with two gaps of 10 make exactly 170. Three columns need 320 of the
        // 330, which leaves 10 spare on the right.
        auto* gridRect = MakeRect(canvas->transform(), "grid", {100, 100}, {330, 170});
        auto* grid = gridRect->gameObject()->AddComponent<engine::GridLayoutGroup>();
        grid->SetCellSize({100, 50});
        grid->SetSpacing({10, 10});
        grid->SetConstraint(engine::GridLayoutGroup::Constraint::FixedColumnCount);
        grid->SetConstraintCount(3);
        for (int i = 0; i < 9; ++i) {
            // The size given here does not last: the grid gives each child its cell of 100 × 50.
            auto* img = MakeImage(gridRect->transform(), "b" + std::to_string(i), {0, 0}, {10, 10});
            buttons.push_back(img->gameObject()->AddComponent<engine::Button>());
        }
        // Set before the step, so that b0 is already selected when a test begins.
        es->SetFirstSelectedGameObject(buttons[0]->gameObject());
        Step();
    }

    std::string Selected() const
    {
        GameObject* s = es->currentSelectedGameObject();
        return s ? s->name() : "none";
    }

    // Presses and releases a key, then lets a frame pass.
    std::string Press(engine::KeyCode key)
    {
        // Starts from the input's current frame, so calls can follow one another. The key goes
        // down in one frame and up in the next; without the release, a second press of the same
        // key would not count as new.
        const uint64_t f = input.frame();
        input.AtFrame(f).KeyDown(key).AtFrame(f + 1).KeyUp(key);
        Step(2);
        return Selected();
    }

    engine::EventSystem* es = nullptr;
    std::vector<engine::Button*> buttons;
};

TEST_F(GridNavigationTest, TheGridLaysOutRowsFromTheTop)
{
    const auto corners = buttons[0]->GetComponent<engine::RectTransform>()->GetWorldCorners();
    // Corner 0 is the bottom left and corner 1 the top left, with y growing upwards.
    EXPECT_FLOAT_EQ(corners[0].x, 100.0f);
    EXPECT_FLOAT_EQ(corners[1].y, 270.0f); // the grid's top
    const auto last = buttons[8]->GetComponent<engine::RectTransform>()->GetWorldCorners();
    // Two cells and two gaps to the right of the start: 100 + 2 × (100 + 10) = 320.
    EXPECT_FLOAT_EQ(last[0].x, 320.0f);
    EXPECT_FLOAT_EQ(last[0].y, 100.0f);
}

TEST_F(GridNavigationTest, ArrowsWalkTheGridAndStopAtItsEdges)
{
    using K = engine::KeyCode;
    EXPECT_EQ(Selected(), "b0");
    // Buttons are numbered along the rows, so right adds 1 and down adds 3. Where a step would
    // leave the grid, the same name is expected again: there is no wrap to the next row.
    const std::vector<std::pair<K, std::string>> walk = {
        {K::RightArrow, "b1"}, {K::RightArrow, "b2"}, {K::RightArrow, "b2"}, {K::DownArrow, "b5"},
        {K::DownArrow, "b8"},  {K::DownArrow, "b8"},  {K::LeftArrow, "b7"},  {K::UpArrow, "b4"},
        {K::LeftArrow, "b3"},  {K::LeftArrow, "b3"},  {K::UpArrow, "b0"},
    };
    for (const auto& [key, expected] : walk)
        EXPECT_EQ(Press(key), expected) << "after key " << static_cast<int>(key);
}

TEST_F(GridNavigationTest, ExplicitNavigationAndDisabledButtons)
{
    using K = engine::KeyCode;
    engine::Navigation nav;
    nav.mode = engine::Navigation::Mode::Explicit;
    // The explicit link wins over position: b1 is the neighbour on the right, but b8 is selected.
    nav.selectOnRight = buttons[8];
    buttons[0]->SetNavigation(nav);
    EXPECT_EQ(Press(K::RightArrow), "b8");
    EXPECT_EQ(Press(K::DownArrow), "b8"); // automatic again: nothing below
    buttons[7]->SetInteractable(false);
    // Not the disabled neighbour: the nearest selectable in the direction.
    EXPECT_EQ(Press(K::LeftArrow), "b4");
}

TEST_F(GridNavigationTest, AHeldStickMovesOnceThenRepeats)
{
    // 0.9 right on the stick from frame 1: once at once, again after 0.5 s,
    // then every 0.1 s (frames are 1/60 s).
    input.AtFrame(1).Axis("LeftStickX", 0.9f);
    std::vector<int> moveFrames;
    std::string last = Selected();
    es->SetSelectedGameObject(buttons[0]->gameObject());
    // A row long enough to see repeats: wrap round.
    for (auto* b : buttons) {
        engine::Navigation n = b->navigation();
        // With wrap-around there is a next button for each repeat. Without it the selection would
        // stop at the end of the row and later moves could not be seen.
        n.mode = engine::Navigation::Mode::Horizontal;
        n.wrapAround = true;
        b->SetNavigation(n);
    }
    // Fifty frames cover the first move at 1, the wait of 30 frames to about 31, and repeats of 6
    // frames from there, at about 37, 43 and 49.
    for (int f = 1; f <= 50; ++f) {
        Step();
        // A move is recognised by the change of the selected name, and its frame number is noted.
        if (Selected() != last) {
            moveFrames.push_back(f);
            last = Selected();
        }
    }
    ASSERT_GE(moveFrames.size(), 3u);
    EXPECT_EQ(moveFrames[0], 1);
    // 0.5 s is 30 frames and 0.1 s is 6. One frame of slack allows for rounding in the added-up
    // time.
    EXPECT_NEAR(moveFrames[1] - moveFrames[0], 30, 1);
    EXPECT_NEAR(moveFrames[2] - moveFrames[1], 6, 1);
}

TEST_F(GridNavigationTest, SubmitPressesTheSelectedButton)
{
    int pressed = -1;
    for (int i = 0; i < 9; ++i)
        buttons[static_cast<size_t>(i)]->onClick().AddListener([&pressed, i] { pressed = i; });
    // Moves the selection from b0 to b1, which is the button Return then presses.
    Press(engine::KeyCode::RightArrow);
    Press(engine::KeyCode::Return);
    EXPECT_EQ(pressed, 1);
    // Reset to a value no listener writes, so a press of any button would be noticed.
    pressed = -1;
    buttons[1]->SetInteractable(false); // also drops the selection
    Press(engine::KeyCode::Return);
    EXPECT_EQ(pressed, -1);
}

} // namespace
