/*
 * Checks how a NotificationArea spreads the notes held by ZindleMessages over a fixed number of
 * tab slots. MakeArea builds a small object tree with three slots, Add posts notes, and Shown
 * reads back the ids in stubsShown. Notes are posted to ZindleMessages and never to the area
 * itself, so the tests also cover the way from one to the other. Frames have to be stepped
 * wherever a freed slot is to be filled again.
 */
#include "online/NotificationArea.h"

#include <gtest/gtest.h>

#include "OnlineTestSupport.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "online/NotificationStub.h"
#include "online/ZindleMessages.h"

using namespace korvan;

namespace {

class NotificationAreaTest : public test::OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        // The notes are static state that outlives a fixture, so they are cleared before and after
        // each test.
        ZindleMessages::ResetForTesting();
    }
    void TearDown() override
    {
        ZindleMessages::ResetForTesting();
        OnlineTest::TearDown();
    }
    // An area of three tab slots, as the front screen's layout has it.
    NotificationArea* MakeArea()
    {
        auto* go = engine::GameObject::Create("NotificationArea");
        // Kept inactive while the tree is built, and switched on only when the slots and the area
        // component are all in place.
        go->SetActive(false);
        go->AddComponent<engine::RectTransform>();
        auto* root = engine::GameObject::Create("Root", go->transform());
        for (int i = 0; i < 3; ++i) {
            auto* slot = engine::GameObject::Create("Stub" + std::to_string(i), root->transform());
            slot->AddComponent<engine::RectTransform>()->SetSizeDelta({200.0f, 60.0f});
            auto* tab = engine::GameObject::Create("Root", slot->transform());
            tab->AddComponent<engine::Button>();
            for (const char* text : {"Text", "TapText"})
                engine::GameObject::Create(text, tab->transform())->AddComponent<engine::Text>();
            engine::GameObject::Create("Image", tab->transform())->AddComponent<engine::Image>();
            engine::GameObject::Create("Close", tab->transform())->AddComponent<engine::Button>();
            // Added after the slot's texts, image and buttons, so that these exist by the time the
            // component does.
            slot->AddComponent<NotificationStub>();
        }
        auto* area = go->AddComponent<NotificationArea>();
        go->SetActive(true);
        return area;
    }
    // The id doubles as the title. Notes are Normal and closable unless a test says otherwise.
    static void Add(const std::string& id, ZindleMessages::Notification::Priority p = ZindleMessages::Notification::Priority::Normal,
                    bool persist = false)
    {
        ZindleMessages::Notification note;
        note.id = id;
        note.title = id;
        note.icon.url.clear();
        note.priority = p;
        note.persist = persist;
        ZindleMessages::AddNotification(std::move(note));
    }
    // Keeps the order of stubsShown, so the comparisons check stacking as well as membership.
    static std::vector<std::string> Shown(const NotificationArea& area)
    {
        std::vector<std::string> ids;
        for (const NotificationStub* slot : area.stubsShown)
            ids.push_back(slot->notification);
        return ids;
    }
};

TEST_F(NotificationAreaTest, AFourthNoteWaitsForAFreeSlotAndAHigherOnePushesTheLastOut)
{
    NotificationArea* area = MakeArea();
    for (const char* id : {"a", "b", "c", "d"})
        Add(id);
    // No frame has been stepped yet: the first three notes take their slots at once.
    EXPECT_EQ(Shown(*area), (std::vector<std::string>{"a", "b", "c"}));
    // Closing b frees its slot; d comes in after the refill delay.
    area->stubsShown[1]->Dismiss(true);
    // Dismissing removes the note itself, not just its tab, and does so before any frame runs.
    EXPECT_FALSE(ZindleMessages::GetNotification("b"));
    EXPECT_EQ(Shown(*area), (std::vector<std::string>{"a", "c"}));
    test::StepFrames(20);
    EXPECT_EQ(Shown(*area), (std::vector<std::string>{"a", "c", "d"}));
    // A High note pushes out the last-stacked Normal tab, whose note stays.
    Add("urgent", ZindleMessages::Notification::Priority::High);
    test::StepFrames(20);
    // A note that is pushed out loses only its tab, unlike b above, which was closed.
    EXPECT_TRUE(ZindleMessages::GetNotification("d"));
    EXPECT_EQ(Shown(*area), (std::vector<std::string>{"a", "c", "urgent"}));
}

TEST_F(NotificationAreaTest, PersistentTabsHaveNoCloseButtonAndAreNeverPushedOut)
{
    NotificationArea* area = MakeArea();
    // Low against VeryHigh: priority alone would favour the newcomer, so only persistence can keep
    // these tabs in place.
    for (const char* id : {"p1", "p2", "p3"})
        Add(id, ZindleMessages::Notification::Priority::Low, true);
    EXPECT_FALSE(area->stubsShown[0]->dismissButton->gameObject()->activeSelf());
    Add("urgent", ZindleMessages::Notification::Priority::VeryHigh);
    test::StepFrames(20);
    // All three slots stay taken, so even the urgent note has to wait.
    EXPECT_EQ(Shown(*area), (std::vector<std::string>{"p1", "p2", "p3"}));
}

TEST_F(NotificationAreaTest, TappingRunsTheActionAndAnAutoCancelledNoteGoes)
{
    NotificationArea* area = MakeArea();
    std::vector<std::string> taps;
    // Both notes get the same kind of action and differ in id and autoCancel, so a different
    // outcome comes from that flag.
    for (bool cancel : {true, false}) {
        ZindleMessages::Notification note;
        note.id = cancel ? "once" : "kept";
        note.autoCancel = cancel;
        // The id is copied into the action because note ends with each pass of the loop; taps is
        // held by reference and collects from both.
        note.onTap = [&taps, id = note.id] { taps.push_back(id); };
        ZindleMessages::AddNotification(note);
    }
    // Both notes fit in the three slots, so each has a stub to find. OnSelected is called directly
    // in place of a tap.
    area->FindStubForNotification("once")->OnSelected();
    area->FindStubForNotification("kept")->OnSelected();
    EXPECT_EQ(taps, (std::vector<std::string>{"once", "kept"}));
    EXPECT_FALSE(ZindleMessages::GetNotification("once"));
    EXPECT_TRUE(ZindleMessages::GetNotification("kept"));
    EXPECT_TRUE(area->userInteracted);
}

} // namespace
