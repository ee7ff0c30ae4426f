/*
 * Runs a tabbed front end in which currentScreenIndex decides the active screen, the camera's goal
 * and the tab the indicator moves to. Awake looks up the scene objects and wires the buttons; the
 * screen and tab buttons end in GoToScreen, which swaps the active screen, resets progression and
 * picks a camera target through RetargetCamera. Update then carries the camera and the indicator
 * over until progression reaches 1, and runs the stored completion callback. Lookups that find
 * nothing leave null pointers or empty lists, which the later steps test for.
 */
#include "screens/HomeMainScreen.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "core/GameData.h"
#include "engine/base/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "screens/FrontScreen.h"

namespace korvan {

namespace {
const bool HomeMainScreenRegistered = (engine::ComponentRegistry::Register<HomeMainScreen>("HomeMainScreen"), true);

// Accepts a null transform so that the result of Find can be passed straight in; a transform
// without a Button is passed over too.
void OnClick(engine::Transform* t, std::function<void()> action)
{
    if (!t)
        return;
    if (auto* button = t->gameObject()->GetComponent<engine::Button>())
        button->onClick().AddListener(std::move(action));
}

// A transform and every transform below it, in hierarchy order.
void Collect(engine::Transform* t, std::vector<engine::Transform*>& out)
{
    out.push_back(t);
    for (size_t i = 0; i < t->childCount(); ++i)
        Collect(t->GetChild(i), out);
}

std::vector<engine::Transform*> PositionsOf(engine::Transform* rig, size_t child)
{
    // A missing rig or child gives an empty list, and RetargetCamera then keeps its former target.
    std::vector<engine::Transform*> out;
    if (rig && child < rig->childCount())
        Collect(rig->GetChild(child), out);
    return out;
}
} // namespace

HomeMainScreen* HomeMainScreen::instance = nullptr;
int HomeMainScreen::openScreenIndex = HomeMainScreen::MAIN_VIEW;

void HomeMainScreen::Awake()
{
    instance = this;
    canvasGroup = gameObject()->GetComponent<engine::CanvasGroup>();
    engine::Transform* root = transform();
    if (engine::Transform* ui = root->Find("HomeUI")) {
        homeUI = ui->gameObject();
        if (engine::Transform* select = ui->Find("ScreenSelect")) {
            for (size_t i = 0; i < select->childCount() && i < SCREEN_COUNT; ++i)
                OnClick(select->GetChild(i), [this, i] { EnterScreens(static_cast<int>(i)); });
        }
        OnClick(ui->Find("Play"), [this] { Exit(); });
        OnClick(ui->Find("Settings"), [this] { GoToSettings(); });
    }
    engine::GameObject* rigObject = engine::GameObject::Find("CamRig");
    engine::Transform* rig = rigObject ? rigObject->transform() : nullptr;
    cameraScreenPositions[MAIN_VIEW] = PositionsOf(rig, MAIN_VIEW);
    currentScreenIndex = openScreenIndex;
    // The requested index is used up here: the next Awake starts from 1 unless something sets it
    // again.
    openScreenIndex = 1;
    engine::Transform* ui = root->Find("ScreensUI");
    screensUI = ui ? ui->gameObject() : nullptr;
    engine::Transform* screenList = ui ? ui->Find("Screens") : nullptr;
    engine::Transform* tabList = ui ? ui->Find("Tabs") : nullptr;
    if (tabList)
        currentTabIndicator = tabList->Find("ScreenIndicator");
    for (int i = 0; i < SCREEN_COUNT; ++i) {
        const auto at = static_cast<size_t>(i);
        if (screenList && at < screenList->childCount()) {
            screens[at] = screenList->GetChild(at)->gameObject();
            // Each screen wakes once, then waits hidden.
            screens[at]->SetActive(true);
            screens[at]->SetActive(false);
        }
        // Child 0 of the tab list is left out, so screen 0 pairs with child 1 and screen 3 with
        // child 4.
        if (tabList && at + 1 < tabList->childCount()) {
            tabs[at] = tabList->GetChild(at + 1);
            OnClick(tabs[at], [this, i] { GoToScreen(i, nullptr); });
        }
        cameraScreenPositions[at] = PositionsOf(rig, at);
    }
    if (ui)
        OnClick(ui->Find("BackToMain"), [this] { EnterMain(); });
}

void HomeMainScreen::OnDestroy()
{
    // A newer instance may have taken the pointer already, and it must not be cleared then.
    if (instance == this)
        instance = nullptr;
}

void HomeMainScreen::EnterScreens(int startIndex)
{
    if (homeUI)
        homeUI->SetActive(false);
    if (screensUI)
        screensUI->SetActive(true);
    GoToScreen(startIndex, nullptr);
}

void HomeMainScreen::EnterMain()
{
    if (homeUI)
        homeUI->SetActive(true);
    if (screensUI)
        screensUI->SetActive(false);
    GoToScreen(MAIN_VIEW, nullptr);
}

void HomeMainScreen::GoToScreen(int index, std::function<void()> onComplete)
{
    // Indices 0 to 3 are tabs and 4 is the main view; with another index the call does nothing and
    // drops its callback.
    if (index < 0 || index > MAIN_VIEW)
        return;
    if (index != currentScreenIndex) {
        // The main view has no entry in screens, so index 4 must stay out of the array.
        if (currentScreenIndex >= 0 && currentScreenIndex < SCREEN_COUNT && screens[static_cast<size_t>(currentScreenIndex)])
            screens[static_cast<size_t>(currentScreenIndex)]->SetActive(false);
        currentScreenIndex = index;
        if (index < SCREEN_COUNT && screens[static_cast<size_t>(index)])
            screens[static_cast<size_t>(index)]->SetActive(true);
        progression = 0.0f;
    }
    // A null callback leaves one stored earlier in place.
    if (onComplete)
        onTransitionComplete = std::move(onComplete);
    RetargetCamera();
}

void HomeMainScreen::GoToScreen(int index, int subIndex, int)
{
    // Must be set before GoToScreen, whose RetargetCamera call reads it.
    currentSubScreenIndex = subIndex;
    GoToScreen(index, nullptr);
}

void HomeMainScreen::GoToScreenSubView(int subIndex, std::function<void()>)
{
    if (subIndex != currentSubScreenIndex)
        progression = 0.0f;
    currentSubScreenIndex = subIndex;
    RetargetCamera();
}

void HomeMainScreen::RetargetCamera()
{
    const auto& places = cameraScreenPositions[static_cast<size_t>(std::clamp(currentScreenIndex, 0, MAIN_VIEW))];
    // A sub-view outside the list keeps the former target: with three places, 0 to 2 are accepted
    // and 3 changes nothing.
    if (currentSubScreenIndex >= 0 && static_cast<size_t>(currentSubScreenIndex) < places.size())
        currentCameraTarget = places[static_cast<size_t>(currentSubScreenIndex)];
}

void HomeMainScreen::EnableInteraction(bool on)
{
    if (canvasGroup)
        canvasGroup->SetInteractable(on);
}

void HomeMainScreen::Exit()
{
    // Input goes off first, so the canvas group takes no further clicks while the data is saved
    // and the game starts.
    EnableInteraction(false);
    if (GameData::IsLoaded())
        GameData::Save();
    FrontScreen::startGame.Invoke();
}

void HomeMainScreen::OnApplicationQuit()
{
    if (GameData::IsLoaded())
        GameData::Save();
}

void HomeMainScreen::Update()
{
    if (progression >= 1.0f)
        return;
    // The cap at 1 makes the last mix land exactly on the target. With steps of 0.25, progression
    // runs 0.25, 0.5, 0.75, 1, and the share of the distance left after each is 0.75, 0.375, about
    // 0.094 and 0.
    progression = std::min(1.0f, progression + engine::Time::DeltaTime() * screenTransitionSpeed);
    // Each frame closes the given share of what is left: the camera eases out onto its target.
    if (sceneCameraXForm && currentCameraTarget) {
        sceneCameraXForm->SetPosition(glm::mix(sceneCameraXForm->position(), currentCameraTarget->position(), progression));
        sceneCameraXForm->SetRotation(glm::slerp(sceneCameraXForm->rotation(), currentCameraTarget->rotation(), progression));
    }
    // The main view has no tab, so the indicator stays put on the way there.
    if (currentScreenIndex < SCREEN_COUNT && currentTabIndicator) {
        if (engine::Transform* tab = tabs[static_cast<size_t>(currentScreenIndex)])
            currentTabIndicator->SetPosition(glm::mix(currentTabIndicator->position(), tab->position(), progression));
    }
    if (progression >= 1.0f && onTransitionComplete) {
        // The callback is moved out and the member cleared before the call, so a callback that
        // starts a new transition with its own completion does not have that one wiped afterwards.
        auto done = std::move(onTransitionComplete);
        onTransitionComplete = nullptr;
        done();
    }
}

} // namespace korvan
