/*
 * Runs the pause menu: Awake connects the buttons, Resume starts a countdown, Update carries it to
 * its end and unpauses the game, and Exit leaves the round by restart or home. The flags unpausing
 * and exiting keep the two ways out apart, since Resume and Exit both return when either flag is
 * set. Enabled clears them, so a pause screen that is shown again starts fresh. The countdown
 * reads unscaled time, which keeps running while game time is stopped.
 */
#include "screens/PauseScreen.h"

#include "engine/scene/ComponentRegistry.h"

#include <cmath>

#include "core/GameData.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "missions/MissionsSystem.h"
#include "screens/ScreenServices.h"
#include "ui/Gamepad.h"
#include "ui/Translation.h"

namespace korvan {

namespace {
const bool PauseScreenRegistered = (engine::ComponentRegistry::Register<PauseScreen>("PauseScreen"), true);
}

void PauseScreen::Awake()
{
    auto wire = [this](std::string_view path, std::function<void()> action) {
        engine::Transform* t = transform()->Find(path);
        if (!t)
            return;
        if (auto* button = t->gameObject()->GetComponent<engine::Button>())
            button->onClick().AddListener(std::move(action));
    };
    wire("Buttons/Resume", [this] { Resume(); });
    wire("Buttons/Restart", [this] { Exit(true); });
    wire("Buttons/Home", [this] { Exit(false); });
}

void PauseScreen::Enabled()
{
    unpausing = false;
    exiting = false;
    if (countdownTxt)
        countdownTxt->gameObject()->SetActive(false);
}

void PauseScreen::Resume()
{
    if (unpausing || exiting)
        return;
    unpausing = true;
    // With -1 here the first count differs from currentNumber, so Update shows it and beeps at
    // once.
    currentNumber = -1;
    resumeTime = engine::Time::UnscaledTime() + resumeWaitTime * 0.5f;
    if (countdownTxt)
        countdownTxt->gameObject()->SetActive(true);
    if (showTween)
        showTween->Hide();
}

void PauseScreen::Update()
{
    if (!unpausing) {
        if (!exiting && (Gamepad::GetButtonDown(Gamepad::BACK) || Gamepad::GetButtonDown(Gamepad::MENU)))
            Resume();
        return;
    }
    // Counts half seconds, rounded up: the default resumeWaitTime of 3 puts resumeTime 1.5 seconds
    // ahead, so n is 3 at first, 2 with 1.0 second left and 1 with 0.5 left.
    int n = static_cast<int>(std::ceil((resumeTime - engine::Time::UnscaledTime()) * 2.0f));
    if (n != currentNumber) {
        currentNumber = n;
        if (countdownTxt)
            countdownTxt->SetText(Translation::FormatText("{0}", {n}));
        if (ScreenServices::current)
            ScreenServices::current->PlaySound("CountBeep");
    }
    if (n <= 0) {
        unpausing = false;
        if (ScreenServices::current)
            ScreenServices::current->Pause(false);
        gameObject()->SetActive(false);
    }
}

void PauseScreen::Exit(bool restart)
{
    if (exiting || unpausing)
        return;
    exiting = true;
    ScreenServices* services = ScreenServices::current;
    if (services) {
        services->NotifyOnGameEnd();
        services->DiscardReplay();
    }
    // The round is cancelled even when there are no services to fade and restart with.
    MissionsSystem::CancelRound();
    if (!services)
        return;
    // The services are looked up again when the callback runs, because the object may be gone by
    // then. Home passes true as the first argument and Restart passes false.
    services->FadeOut(0.2f, [restart] {
        if (ScreenServices::current)
            ScreenServices::current->Restart(!restart, false, true);
    });
}

void PauseScreen::OnClick_DebugItems()
{
    if (!GameData::IsLoaded())
        return;
    GameData::AddPresentKeys(500);
    GameData::AddPresentCoins(5000);
    GameData::Save();
    if (ScreenServices::current)
        ScreenServices::current->PlaySound("CoinPickup");
}

void PauseScreen::OnClick_ResetTutorial()
{
    if (GameData::IsLoaded())
        GameData::SetFlag(GameData::GameFlag::ViewedHowToPlay, false);
}

void PauseScreen::OnClick_ResetIntroWatched()
{
    if (GameData::IsLoaded())
        GameData::SetFlag(GameData::GameFlag::WatchedCutscene, false);
}

} // namespace korvan
