/*
 * Keeps child screens in a vector whose positions are the screen ids, and switches between them by
 * activating and deactivating their objects. FindScreens fills the vector and hides everything it
 * finds; Open then shows one child and records it in `current`. Get is the bounds-checked way in
 * for both the new and the old screen.
 */
#include "ui/ScreenManager.h"

#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"

namespace korvan {

UIScreen* ScreenManager::Get(int screen) const
{
    if (screen < 0 || static_cast<size_t>(screen) >= screens.size())
        return nullptr;
    return screens[static_cast<size_t>(screen)].Get();
}

void ScreenManager::Open(int screen, int subScreen)
{
    UIScreen* target = Get(screen);
    if (!target)
        return;
    if (screen != current) {
        // With `current` at -1, Get returns null and there is nothing to hide.
        if (UIScreen* shown = Get(current))
            shown->gameObject()->SetActive(false);
        UIScreen::CountOpened(*target);
        target->gameObject()->SetActive(true);
        current = screen;
    }
    // Runs even when the child was already current, so its sub-screen can change. Open(2, -1) with
    // defaultScreen 0 opens child 0 of manager 2.
    if (auto* manager = dynamic_cast<ScreenManager*>(target))
        manager->Open(subScreen >= 0 ? subScreen : defaultScreen, -1);
}

bool ScreenManager::FindScreens(std::span<const std::string> screenNames)
{
    bool all = true;
    // Slots start empty and a missing name leaves its slot so, which keeps later indexes in line
    // with screenNames. The loop carries on, so each missing name is logged.
    screens.assign(screenNames.size(), nullptr);
    for (size_t i = 0; i < screenNames.size(); ++i) {
        engine::Transform* found = transform()->Find(screenNames[i]);
        UIScreen* screen = found ? found->gameObject()->GetComponent<UIScreen>() : nullptr;
        if (!screen) {
            engine::Log::Error("screen manager \"" + name() + "\" has no screen \"" + screenNames[i] + "\"");
            all = false;
            continue;
        }
        screens[i] = screen;
        screen->gameObject()->SetActive(false);
    }
    return all;
}

} // namespace korvan
