/*
 * Shows popups on real scene objects and checks when a result reaches each listener and where the
 * focus goes. PopupTest builds a bare PopupDialog, with or without an animator, and
 * DynamicDialogTest hangs a full layout under one for DynamicDialog to fill. Without an animator a
 * dismissal finishes inside the call; with one the popup stays active until DisableSelf runs, so
 * the tests send that step themselves. The entry of onResult normally runs before the callback
 * given to Show, and both work from the same result index.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "UiSceneSupport.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/ui/Text.h"
#include "ui/DynamicDialog.h"
#include "ui/PopupDialog.h"
#include "ui/SdfImage.h"
#include "ui/Translation.h"

namespace {

using korvan::DynamicDialog;
using korvan::PopupDialog;

class PopupTest : public uitest::UiScene {
protected:
    void SetUp() override
    {
        UiScene::SetUp();
        // Set before the Gamepad is added, so the component finds the non-TV answer in place from
        // its first call.
        korvan::Gamepad::usingTV = [] { return false; };
        engine::GameObject::Create("global")->AddComponent<korvan::Gamepad>();
    }

    // Returns a popup that is still inactive, so a test can fill its fields before Show activates
    // it. With animated set, a dismissal only starts the close and the test has to finish it
    // through DisableSelf.
    PopupDialog* MakePopup(bool animated)
    {
        auto* go = engine::GameObject::Create("popup", canvas->transform());
        go->SetActive(false);
        go->AddComponent<engine::RectTransform>();
        if (animated) {
            auto* animator = go->AddComponent<engine::Animator>();
            std::string error;
            // The controller has the Closed flag but a single state and no transition, so setting
            // the flag plays nothing and no end event arrives by itself.
            auto controller = engine::AnimatorController::FromJson(
                nlohmann::ordered_json::parse(R"({"parameters": [{"name": "Closed", "type": "bool"}],
                    "layers": [{"defaultState": "Open", "states": [{"name": "Open"}]}]})"),
                &error);
            // EXPECT and not ASSERT: ASSERT returns without a value, which does not compile in a
            // function returning a pointer.
            EXPECT_TRUE(controller) << error;
            animator->SetController(controller);
        }
        return go->AddComponent<PopupDialog>();
    }
};

TEST_F(PopupTest, ResultReachesItsEntryTheCallbacksAndTheCounter)
{
    PopupDialog* popup = MakePopup(false);
    std::vector<std::string> log;
    // Entries are picked by result index. The null at 1 keeps the third callback at index 2, so
    // DismissWithResult(2) logs "result 2" and then the Show callback adds "closed 2".
    popup->onResult = {[&] { log.push_back("result 0"); }, nullptr, [&] { log.push_back("result 2"); }};
    popup->Show([&](int r) { log.push_back("closed " + std::to_string(r)); });
    EXPECT_TRUE(PopupDialog::anInstanceIsActive());
    popup->DismissWithResult(2);
    EXPECT_FALSE(popup->gameObject()->activeSelf());
    EXPECT_EQ(log, (std::vector<std::string>{"result 2", "closed 2"}));
    EXPECT_EQ(PopupDialog::numberOfActivePopups, 0);
    // The Show callback lasts for one close only. If it stayed, closing after the next Show would
    // log "closed 2" twice.
    EXPECT_TRUE(popup->onClosed.empty());

    // Shown again and deactivated from outside: the previous result again.
    log.clear();
    popup->Show([&](int r) { log.push_back("closed " + std::to_string(r)); });
    popup->gameObject()->SetActive(false);
    EXPECT_EQ(log, (std::vector<std::string>{"result 2", "closed 2"}));

    // A result of -1 fires no entry but still calls back.
    log.clear();
    popup->Show([&](int r) { log.push_back("closed " + std::to_string(r)); });
    popup->DismissWithResult(-1);
    EXPECT_EQ(log, (std::vector<std::string>{"closed -1"}));
}

TEST_F(PopupTest, AnimatedCloseWaitsForItsEndEventAndBackReplacesTheResult)
{
    PopupDialog* popup = MakePopup(true);
    // 9 differs from both results passed below, so a 9 can only have come from Back.
    popup->dismissIdx = 9;
    std::vector<int> closed;
    popup->Show([&](int r) { closed.push_back(r); });
    EXPECT_FALSE(popup->animator()->GetBool("Closed"));
    popup->DismissWithResult(1);
    EXPECT_TRUE(popup->closing());
    EXPECT_TRUE(popup->animator()->GetBool("Closed"));
    // The object must stay active while it closes, or its animation could not play to the end
    // event.
    EXPECT_TRUE(popup->gameObject()->activeSelf());
    popup->DismissWithResult(2); // ignored while closing
    EXPECT_EQ(popup->result(), 1);
    // Back during the close replaces the pending result.
    input.SetKey(engine::KeyCode::Escape, true);
    Step();
    input.SetKey(engine::KeyCode::Escape, false);
    EXPECT_EQ(popup->result(), 9);
    // Sent by name, as an animation event would be. The callback runs here for the first time and
    // gets only the final result: 1 was replaced, 2 was ignored, 9 is delivered.
    popup->gameObject()->SendMessage("DisableSelf"); // the close animation's end event
    EXPECT_EQ(closed, (std::vector<int>{9}));
}

TEST_F(PopupTest, ImmediateResultCallsBackAtTheStartOnly)
{
    PopupDialog* popup = MakePopup(true);
    // This splits the two notifications. The Show callback moves up to DismissWithResult, while
    // the onResult entry still waits for DisableSelf, so entry goes from 0 to 1 only there and
    // closed keeps its single 1.
    popup->immediateResult = true;
    int entry = 0;
    std::vector<int> closed;
    popup->onResult = {nullptr, [&] { ++entry; }};
    popup->Show([&](int r) { closed.push_back(r); });
    popup->DismissWithResult(1);
    EXPECT_EQ(closed, (std::vector<int>{1}));
    EXPECT_EQ(entry, 0);
    popup->DisableSelf();
    EXPECT_EQ(closed, (std::vector<int>{1}));
    EXPECT_EQ(entry, 1);
}

TEST_F(PopupTest, PopupsPushTheirButtonOnceAndGiveTheFocusBack)
{
    auto* screenButton = Widget<engine::Button>("screen", {100, 100});
    // Gives the popup something to return to: its own button goes on top of this one and comes off
    // again at the close.
    korvan::Gamepad::SetFirstButtonForNavigation(screenButton);
    PopupDialog* popup = MakePopup(true);
    auto* ok = Widget<engine::Button>("ok", {200, 100}, {100, 60}, popup->transform());
    popup->firstSelected = ok;
    popup->Show();
    // The single close below takes off one entry, so a second push would leave ok as the first
    // button after the popup has gone.
    popup->Show(); // already opening: no second push
    EXPECT_EQ(korvan::Gamepad::GetFirstButtonForNavigation(), ok);
    popup->Dismiss();
    // Ends the animated close that Dismiss began; the focus is checked only once both steps are
    // done.
    popup->DisableSelf();
    EXPECT_EQ(korvan::Gamepad::GetFirstButtonForNavigation(), screenButton);
}

class DynamicDialogTest : public PopupTest {
protected:
    // A dialog popup with a header, a message, an image slot and three options.
    engine::Transform* MakeLayout()
    {
        PopupDialog* popup = MakePopup(false);
        // Options report 0 to 2, so -1 keeps a Back press from being taken for one of them.
        popup->dismissIdx = -1;
        auto* t = popup->transform();
        auto node = [](const char* name, engine::Transform* parent) {
            auto* go = engine::GameObject::Create(name, parent);
            go->AddComponent<engine::RectTransform>();
            return go->transform();
        };
        auto* dialog = node("Dialog", t);
        node("Header", dialog)->gameObject()->AddComponent<engine::Text>();
        auto* content = node("Content", dialog);
        node("Text", content)->gameObject()->AddComponent<engine::Text>();
        auto* slot = node("ImageField", content);
        node("Image", slot)->gameObject()->AddComponent<engine::Image>();
        node("SDF", slot)->gameObject()->AddComponent<korvan::SdfImage>();
        auto* options = node("Options", dialog);
        for (int i = 0; i < 3; ++i) {
            // The temporary string lives until the whole call ends, so its c_str() stays valid
            // inside node.
            auto* b = node(("B" + std::to_string(i)).c_str(), options);
            b->gameObject()->AddComponent<engine::Image>();
            auto* button = b->gameObject()->AddComponent<engine::Button>();
            node("Label", b)->gameObject()->AddComponent<engine::Text>();
            // i is captured by value so that each button keeps its own index: B1 dismisses with 1
            // whatever the loop did later.
            button->onClick().AddListener([popup, i] { popup->DismissWithResult(i); });
        }
        return t;
    }
};

TEST_F(DynamicDialogTest, OptionsShowUpToTheButtonsAndTextsStayLiteral)
{
    DynamicDialog dialog(MakeLayout());
    ASSERT_EQ(dialog.buttonCount(), 3u);
    // No option and no dismissal gives -5, so a callback that never ran would show up in the
    // checks.
    int result = -5;
    // Two labels for three buttons: 0 and 1 are shown, 2 is hidden. No picture is passed, so the
    // image slot is hidden as well.
    dialog.Show("Sale {0} {bad", "50% off {1}", [&](int r) { result = r; }, {"Buy", "Later"});
    EXPECT_EQ(dialog.headerText()->text(), "Sale {0} {bad"); // never a format string
    EXPECT_EQ(dialog.messageText()->text(), "50% off {1}");
    EXPECT_TRUE(dialog.buttonObject(0)->activeSelf());
    EXPECT_TRUE(dialog.buttonObject(1)->activeSelf());
    EXPECT_FALSE(dialog.buttonObject(2)->activeSelf());
    EXPECT_FALSE(dialog.messageImage().obj()->activeSelf());
    EXPECT_EQ(dialog.buttonText(1)->text(), "Later");
    dialog.Hide(1);
    EXPECT_EQ(result, 1);

    // Four labels for three buttons: the fourth has no button to go to, and the button hidden by
    // the previous Show must come back.
    dialog.Show("", "m", [&](int r) { result = r; }, {"a", "b", "c", "d"});
    EXPECT_FALSE(dialog.headerObject()->activeSelf()); // empty header hides, text still set
    EXPECT_EQ(dialog.headerText()->text(), "");
    EXPECT_TRUE(dialog.buttonObject(2)->activeSelf());
    EXPECT_TRUE(dialog.active());
    dialog.Hide(2); // closed before the callback's variables go
    EXPECT_EQ(result, 2);
}

TEST_F(DynamicDialogTest, ServerPopupRunsActionsOrAbortThenClose)
{
    DynamicDialog dialog(MakeLayout());
    std::vector<std::string> log;
    DynamicDialog::Popup popup;
    popup.head = "Hello";
    popup.body = "Body";
    DynamicDialog::Popup::Button open, skip;
    open.label = "Open";
    open.action = [&] { log.push_back("open"); };
    // No action is set on purpose: choosing this button has to take the onAbort path.
    skip.label = "Skip";
    popup.buttons = std::vector<DynamicDialog::Popup::Button>{open, skip};
    popup.onAbort = [&] { log.push_back("abort"); };
    popup.onClose = [&] { log.push_back("close"); };
    korvan::UISprite gift;
    gift.texture = "ui/icons/gift";
    popup.icon.image = gift;
    popup.icon.sdf = true;
    dialog.Show(popup, [&](int r) { log.push_back("result " + std::to_string(r)); });
    EXPECT_TRUE(dialog.messageImage().obj()->activeSelf());
    dialog.Hide(0);
    // The order for result 0 is the button's action, then onClose, then the callback given to
    // Show.
    EXPECT_EQ(log, (std::vector<std::string>{"open", "close", "result 0"}));
    log.clear();
    dialog.Show(popup);
    dialog.Hide(1); // a button without an action aborts
    EXPECT_EQ(log, (std::vector<std::string>{"abort", "close"}));
    log.clear();
    dialog.Show(popup);
    // -1 matches no button, so it ends like Skip: abort, then close.
    dialog.popupDialog()->Dismiss(); // Back: dismissIdx -1
    EXPECT_EQ(log, (std::vector<std::string>{"abort", "close"}));
}

TEST_F(DynamicDialogTest, PicturesArriveLaterAndAreDroppedOnceTheDialogIsGone)
{
    // Replies are kept here unanswered, so the test decides when each download arrives.
    std::vector<std::function<void(std::optional<korvan::UISprite>)>> pending;
    DynamicDialog::fetchSprite = [&](const std::string&, std::function<void(std::optional<korvan::UISprite>)> reply) {
        pending.push_back(std::move(reply));
    };
    // The layout belongs to the scene and outlives the DynamicDialog made in the block below.
    engine::Transform* layout = MakeLayout();
    DynamicDialog::Popup popup;
    popup.head = "News";
    popup.icon.url = "https://cdn.test/news.png";
    korvan::UISprite news;
    news.texture = "downloaded/news";
    {
        DynamicDialog dialog(layout);
        dialog.Show(popup);
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_FALSE(dialog.messageImage().obj()->activeSelf());
        pending[0](news);
        EXPECT_TRUE(dialog.messageImage().obj()->activeSelf());
        // Showing the popup again asks for the picture again, which gives pending[1]. That request
        // is still open when the block ends and the dialog is destroyed.
        dialog.Show(popup);
        dialog.Hide(0);
    }
    pending[1](news); // the dialog is gone: nothing happens
    // The hook is static and its lambda refers to the local pending, so it must be cleared before
    // this function returns.
    DynamicDialog::fetchSprite = nullptr;
}

} // namespace
