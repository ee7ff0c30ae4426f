#include "ui/UIScreenManager.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

namespace korvan {

void UIScreenManager::Awake()
{
    for (UIScreen* screen : gameObject()->GetComponentsInChildren<UIScreen>(true)) {
        if (screen->gameObject() == gameObject())
            continue; // descendants only
        screens_[std::type_index(typeid(*screen))] = screen;
        screen->gameObject()->SetActive(false);
    }
    canvas_ = GetComponent<engine::Canvas>();
}

void UIScreenManager::Show(bool isShowing)
{
    if (engine::Canvas* canvas = canvas_.Get())
        canvas->SetEnabled(isShowing);
}

} // namespace korvan
