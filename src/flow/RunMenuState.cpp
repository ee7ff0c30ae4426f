#include "flow/RunMenuState.h"

#include "engine/scene/GameObject.h"
#include "ui/UIScreen.h"

namespace korvan {

engine::Task RunMenuState::Show(UIScreen* screen, std::function<bool()> stillIn, std::function<void()> leave)
{
    if (screen)
        screen->gameObject()->SetActive(true);
    engine::WaitWhile shown([&stillIn] { return stillIn(); });
    co_await shown;
    if (screen && screen->gameObject()->activeSelf())
        screen->Hide();
    if (leave)
        leave();
}

} // namespace korvan
