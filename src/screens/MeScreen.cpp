/*
 * Runs the customisation tabs on top of ScreenManager. Awake finds the child screens and wires
 * each tab to Open, which lets the base class switch screens and then lights the matching plate.
 * The position in SCREEN_NAMES ties screen, tab and plate together, so its order must agree with
 * the Screen enum.
 */
#include "screens/MeScreen.h"

#include "engine/scene/ComponentRegistry.h"

#include <string>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "screens/FrontScreen.h"
#include "screens/HomeScreen.h"
#include "screens/PlateAnimatorController.h"
#include "screens/ScreenServices.h"
#include "ui/Gamepad.h"
#include "ui/ScreenManagerMain.h"

namespace korvan {

namespace {
const bool MeScreenRegistered = (engine::ComponentRegistry::Register<MeScreen>("MeScreen"), true);
}

void MeScreen::Awake()
{
    std::vector<std::string> names(std::begin(SCREEN_NAMES), std::end(SCREEN_NAMES));
    FindScreens(names);
    if (engine::Transform* back = transform()->Find("Back")) {
        if (auto* button = back->gameObject()->GetComponent<engine::Button>())
            button->onClick().AddListener([this] { Back(); });
    }
    engine::Transform* tabs = transform()->Find("Tabs");
    if (!tabs)
        return;
    for (int i = 0; i < static_cast<int>(std::size(SCREEN_NAMES)); ++i) {
        engine::Transform* tab = tabs->Find(SCREEN_NAMES[i]);
        engine::Transform* selected = tab ? tab->Find("Selected") : nullptr;
        // A missing tab or plate still takes a null entry, so positions hold: without a Boards
        // tab, the Boosts plate stays at 2.
        tabSelectionPlates.push_back(selected ? selected->gameObject() : nullptr);
        if (!tab)
            continue;
        if (auto* button = tab->gameObject()->GetComponent<engine::Button>())
            button->onClick().AddListener([this, i] { Open(i); });
    }
}

void MeScreen::OnEnable()
{
    ScreenManager::OnEnable();
    if (plateAnimator)
        plateAnimator->GotoCustomise();
    for (size_t i = 0; i < tabSelectionPlates.size(); ++i) {
        // Lights the default screen's plate directly, without going through Open, so a plate left
        // lit from the last visit goes out.
        if (tabSelectionPlates[i])
            tabSelectionPlates[i]->SetActive(static_cast<int>(i) == defaultScreen);
    }
}

void MeScreen::Open(int screen, int subScreen)
{
    ScreenManager::Open(screen, subScreen);
    for (size_t i = 0; i < tabSelectionPlates.size(); ++i) {
        if (tabSelectionPlates[i])
            tabSelectionPlates[i]->SetActive(static_cast<int>(i) == screen);
    }
}

void MeScreen::Back()
{
    if (ScreenManagerMain::instance)
        ScreenManagerMain::instance->Open(static_cast<int>(ScreenManagerMain::Screen::Home),
                                          static_cast<int>(HomeScreen::Screen::Front));
    // The sound is played even when there is no main manager to go to.
    if (ScreenServices::current)
        ScreenServices::current->PlaySound("UI_Button_Back");
}

void MeScreen::Update()
{
    if (Gamepad::GetButtonDown(Gamepad::BACK))
        Back();
    // Runs on each Update, including the one in which Back has just been called.
    FrontScreen::runPendingDeepLinks.Invoke();
}

} // namespace korvan
