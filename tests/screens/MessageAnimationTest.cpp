/*
 * Checks how notification tabs move by loading the packaged Home layout, stepping frames and
 * reading the scale of each "Root" transform. Notes go in through ZindleMessages, the area gives
 * them to its stubs, and the tests follow one stub or the whole area from there. A stub's own Root
 * shows its pop-in and dismissal, while the area's Root shows the hint pulse. The frame counts
 * matter, since each check falls at a chosen point of an animation or delay, at 60 frames to the
 * second.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/GameData.h"
#include "core/Global.h"
#include "engine/animation/Animator.h"
#include "engine/scene/Object.h"
#include "engine/scene/Screen.h"
#include "engine/scene/Templates.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "online/NotificationArea.h"
#include "online/NotificationStub.h"
#include "online/ZindleMessages.h"
#include "screens/SplashScreen.h"
#include "ScreenTestSupport.h"

namespace {

using korvan::NotificationArea;
using korvan::NotificationStub;
using korvan::ZindleMessages;

// The front screen's notification tabs as the shipped layout and animation
// controllers make them.
class MessageAnimation : public screenstest::ScreensFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the canvas must exist before ShowArea, which places
        // the screen under it.
        ScreensFixture::SetUp();
        ZindleMessages::ResetForTesting();
        engine::Screen::SetSize(1280, 720);
        engine::GameObject::Create("Global")->AddComponent<korvan::Global>();
        auto* canvasObject = engine::GameObject::Create("Canvas");
        canvasObject->AddComponent<engine::RectTransform>();
        canvas = canvasObject->AddComponent<engine::Canvas>();
        canvasObject->AddComponent<engine::GraphicRaycaster>();
        // A later visit: the front screen shows at once, with its tabs.
        korvan::SplashScreen::hasShown = true;
        korvan::GameData::SetFlag(korvan::GameData::GameFlag::ViewedHowToPlay, true);
    }
    void TearDown() override
    {
        // The notes, the splash flag, the screen size and the loaded templates are static, so they
        // would carry over into the next test if left alone.
        ZindleMessages::ResetForTesting();
        korvan::SplashScreen::ResetStatics();
        ScreensFixture::TearDown();
        engine::Screen::Reset();
        engine::Templates::Clear();
    }
    NotificationArea* ShowArea()
    {
        std::string error;
        engine::GameObject* tmpl = engine::Templates::Load("Korvan/UI/Home", &error);
        EXPECT_TRUE(tmpl) << error;
        if (!tmpl)
            return nullptr;
        engine::GameObject* go = engine::Instantiate(tmpl, canvas->transform());
        // The copy is switched on explicitly and given three frames before the area is looked up.
        // A missing or hidden area gives null, which the tests assert on before using it.
        go->SetActive(true);
        Step(3);
        engine::Transform* t = go->transform()->Find("Home/Front/NotificationArea");
        return t && t->gameObject()->activeInHierarchy() ? t->gameObject()->GetComponent<NotificationArea>() : nullptr;
    }
    static void Add(const std::string& id)
    {
        ZindleMessages::Notification note;
        note.id = id;
        note.title = id;
        ZindleMessages::AddNotification(std::move(note));
    }
    static float TabScale(const NotificationStub& stub) { return stub.transform()->Find("Root")->localScale().x; }
    // The largest scale the area's tabs reach over some frames.
    float LargestAreaScale(const NotificationArea& area, int frames)
    {
        // Starting from zero means the first frame's scale takes over, so the result is a peak
        // that was really reached. A pulse between two checks is caught too, which one reading at
        // the end would miss.
        float largest = 0.0f;
        for (int i = 0; i < frames; ++i) {
            Step();
            largest = std::max(largest, area.transform()->Find("Root")->localScale().x);
        }
        return largest;
    }
    engine::Canvas* canvas = nullptr;
};

TEST_F(MessageAnimation, TabsPopInAndLeaveThroughTheirDismissAnimation)
{
    NotificationArea* area = ShowArea();
    ASSERT_TRUE(area) << "the front screen shows its notification area";
    for (const char* id : {"a", "b", "c", "d"})
        Add(id);
    NotificationStub* tab = area->FindStubForNotification("b");
    ASSERT_TRUE(tab && tab->anim) << "the tabs have their animator";
    Step(3);
    EXPECT_LT(TabScale(*tab), 0.9f) << "popping in";
    Step(30);
    EXPECT_NEAR(TabScale(*tab), 1.0f, 1e-3f) << "in place";

    // Closed: the tab shrinks away while its slot stays taken, then the
    // slot is freed and the waiting note takes it after the refill delay.
    tab->Dismiss(true);
    // The note is gone from ZindleMessages at once, although its tab is still on screen; the tab's
    // free() changes later, when the animation ends.
    EXPECT_FALSE(ZindleMessages::GetNotification("b"));
    Step(4);
    EXPECT_FALSE(tab->free()) << "still leaving";
    EXPECT_LT(TabScale(*tab), 0.95f);
    // Three tabs are still counted, the leaving one among them, so "d" has to wait.
    EXPECT_EQ(area->stubsShown.size(), 3u);
    Step(12);
    EXPECT_TRUE(tab->free()) << "the dismiss animation's end hid it";
    Step(15);
    ASSERT_TRUE(area->FindStubForNotification("d"));
    Step(30);
    EXPECT_NEAR(TabScale(*area->FindStubForNotification("d")), 1.0f, 1e-3f) << "the refilled slot popped in again";
}

TEST_F(MessageAnimation, TheHintPlaysEverySevenSecondsUntilATabIsTouched)
{
    NotificationArea* area = ShowArea();
    ASSERT_TRUE(area && area->tapHint);
    Add("a");
    // 360 frames are six seconds, and the next 90 run to seven and a half, so the first hint falls
    // inside the second window.
    EXPECT_NEAR(LargestAreaScale(*area, 60 * 6), 1.0f, 1e-3f) << "no hint before seven seconds";
    EXPECT_GT(LargestAreaScale(*area, 90), 1.02f) << "the hint pulses the tabs";
    EXPECT_EQ(area->hintsShown, 1);
    area->FindStubForNotification("a")->OnSelected();
    // Eight seconds are longer than the seven-second interval, so a hint that was still scheduled
    // would show up here.
    EXPECT_NEAR(LargestAreaScale(*area, 60 * 8), 1.0f, 1e-3f) << "never again once touched";
    EXPECT_EQ(area->hintsShown, 1);
}

} // namespace
