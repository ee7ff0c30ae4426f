/*
 * Opens a menu screen, polls a condition while it is up, then hides the screen and runs the leave
 * callback.
 */
#include "flow/RunMenuState.h"

#include "engine/scene/GameObject.h"
#include "ui/UIScreen.h"
#include "ui/UIScreenManager.h"

namespace korvan {

engine::Task RunMenuState::Show(UIScreen* screen, std::function<bool()> stillIn, std::function<void()> leave)
{
    if (screen)
        UIScreenManager::Open(*screen);
    engine::WaitWhile shown([&stillIn] { return stillIn(); });
    co_await shown;
    // Something else may have closed it already.
    if (screen && screen->gameObject()->activeSelf())
        screen->Hide();
    if (leave)
        leave();
}

} // namespace korvan
