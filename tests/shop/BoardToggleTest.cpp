// A board's toggles: the crash lists follow a crash of their own board's
// rider only, the intro lists the run's intro, and the board's reset brings
// the uncrashed look back.
#include <gtest/gtest.h>

#include "engine/render/RenderTestSupport.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/Board.h"
#include "rider/SkateController.h"
#include "shop/BoardToggle.h"

namespace {

using korvan::BoardToggle;

// The toggle sits two levels below the board, on Board/Deck/Toggles, and is not handed a board
// directly. The children start in the uncrashed look before the intro: Crack off, Grip on, Sticker
// on, Flag off.
class BoardToggleTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        boardObject = engine::GameObject::Create("Board");
        board = boardObject->AddComponent<korvan::Board>();
        engine::GameObject* deck = engine::GameObject::Create("Deck");
        deck->transform()->SetParent(boardObject->transform(), false);
        engine::GameObject* holder = engine::GameObject::Create("Toggles");
        holder->transform()->SetParent(deck->transform(), false);
        crack = Child(holder, "Crack", false);
        grip = Child(holder, "Grip", true);
        sticker = Child(holder, "Sticker", true);
        flag = Child(holder, "Flag", false);
        toggle = holder->AddComponent<BoardToggle>();
        // The lists are filled after the component was added, so adding it cannot have switched
        // the children. Their start states come from Child() alone.
        toggle->showOnCrash = {crack};
        toggle->hideOnCrash = {grip};
        toggle->hideBeforeIntro = {sticker};
        toggle->showAfterIntro = {flag};
        mine = engine::GameObject::Create("Rider")->AddComponent<korvan::SkateController>();
        // Only this rider is given the board. The other rider exists so that a crash can be
        // announced for someone who does not ride it.
        mine->board = board;
        other = engine::GameObject::Create("Ghost")->AddComponent<korvan::SkateController>();
    }

    static engine::GameObject* Child(engine::GameObject* parent, const char* name, bool active)
    {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        go->SetActive(active);
        return go;
    }

    engine::GameObject* boardObject = nullptr;
    korvan::Board* board = nullptr;
    engine::GameObject* crack = nullptr;
    engine::GameObject* grip = nullptr;
    engine::GameObject* sticker = nullptr;
    engine::GameObject* flag = nullptr;
    BoardToggle* toggle = nullptr;
    korvan::SkateController* mine = nullptr;
    korvan::SkateController* other = nullptr;
};

TEST_F(BoardToggleTest, OnlyItsOwnBoardsCrashSwitchesTheCrashLook)
{
    // Neither call may change anything: the first is a crash of the wrong rider, the second is the
    // right rider but with the crash flag false.
    korvan::SkateController::onCrashSet.Invoke(*other, true);
    korvan::SkateController::onCrashSet.Invoke(*mine, false);
    EXPECT_FALSE(crack->activeSelf());
    EXPECT_TRUE(grip->activeSelf());
    korvan::SkateController::onCrashSet.Invoke(*mine, true);
    EXPECT_TRUE(crack->activeSelf());
    EXPECT_FALSE(grip->activeSelf());
    // Reset() has to undo both lists, hiding what the crash showed and showing what it hid,
    // without a further crash event.
    toggle->Reset();
    EXPECT_FALSE(crack->activeSelf());
    EXPECT_TRUE(grip->activeSelf());
}

TEST_F(BoardToggleTest, FollowsTheIntroUntilItIsSwitchedOff)
{
    // The intro events are static and name no board, unlike the crash event, which passes its
    // rider along.
    BoardToggle::introStarted.Invoke();
    EXPECT_FALSE(sticker->activeSelf());
    BoardToggle::introEnded.Invoke();
    EXPECT_TRUE(flag->activeSelf());
    // Switched off, it no longer listens.
    toggle->SetEnabled(false);
    // The intro start above hid the sticker, so it is shown again by hand. Otherwise the check
    // below could not tell an ignored event from a handled one.
    sticker->SetActive(true);
    BoardToggle::introStarted.Invoke();
    korvan::SkateController::onCrashSet.Invoke(*mine, true);
    EXPECT_TRUE(sticker->activeSelf());
    // Crack has been off since the setup, so finding it still off shows that the crash event was
    // ignored too, although it came from the board's own rider.
    EXPECT_FALSE(crack->activeSelf());
}

} // namespace
