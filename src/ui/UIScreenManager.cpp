/*
 * Maps each screen's concrete type to the instance and switches screens on and off. Awake collects
 * those already below it, BuildMarked adds those declared for a scene, and both leave them
 * inactive until Open.
 */
#include "ui/UIScreenManager.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "ui/UIScreenSceneAttribute.h"

namespace korvan {

void UIScreenManager::Awake()
{
    for (UIScreen* screen : gameObject()->GetComponentsInChildren<UIScreen>(true)) {
        // Otherwise a screen on this very object would make the loop deactivate the registry
        // itself.
        if (screen->gameObject() == gameObject())
            continue; // descendants only
        // The dereference yields the dynamic type, so Get finds exact types, not subclasses. Of
        // two screens of one type the later is kept, though both are deactivated.
        screens_[std::type_index(typeid(*screen))] = screen;
        screen->gameObject()->SetActive(false);
    }
    canvas_ = GetComponent<engine::Canvas>();
}

void UIScreenManager::Register(UIScreen& screen)
{
    screens_[std::type_index(typeid(screen))] = &screen;
    screen.gameObject()->SetActive(false);
}

int UIScreenManager::BuildMarked(std::string_view sceneName, engine::Transform* parent)
{
    engine::Transform* under = parent ? parent : transform();
    int built = 0;
    for (const UIScreenSceneAttribute* mark : UIScreenSceneAttribute::ForScene(sceneName)) {
        if (!mark->build)
            continue;
        if (UIScreen* screen = mark->build(under)) {
            Register(*screen);
            ++built;
        }
    }
    return built;
}

void UIScreenManager::Open(UIScreen& screen)
{
    // Returning early also keeps a repeated Open from being counted twice.
    if (screen.gameObject()->activeSelf())
        return;
    UIScreen::CountOpened(screen);
    screen.gameObject()->SetActive(true);
}

void UIScreenManager::Close(UIScreen& screen, std::function<void()> callback)
{
    // The callback still runs, so callers can chain on Close whatever the state.
    if (!screen.gameObject()->activeSelf()) {
        if (callback)
            callback();
        return;
    }
    screen.Hide(std::move(callback));
}

void UIScreenManager::Show(bool isShowing)
{
    if (engine::Canvas* canvas = canvas_.Get())
        canvas->SetEnabled(isShowing);
}

} // namespace korvan
