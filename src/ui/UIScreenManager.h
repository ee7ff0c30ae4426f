#pragma once

#include <functional>
#include <map>
#include <string_view>
#include <typeindex>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "ui/UIScreen.h"

namespace engine {
class Canvas;
class Transform;
} // namespace engine

namespace korvan {

// The per-scene screen registry: registers every screen below it by its
// concrete type; the run state machine fetches screens from it by type,
// shows them by activating them (Open) and hides them with UIScreen::Hide
// (Close). The screens marked for a scene (UIScreenSceneAttribute) are
// built under it with BuildMarked.
class UIScreenManager : public engine::Component {
public:
    // The screen registered under T; nullptr when none is (a scene set-up
    // error) or the entry is not a T.
    template <class T>
    T* Get() const
    {
        auto found = screens_.find(std::type_index(typeid(T)));
        return found == screens_.end() ? nullptr : dynamic_cast<T*>(found->second.Get());
    }

    // Shows the screen registered under T by activating it (nothing when it
    // shows already); the screen, or nullptr when none is registered.
    template <class T>
    T* Open()
    {
        T* screen = Get<T>();
        if (screen)
            Open(*screen);
        return screen;
    }
    // Hides the screen registered under T through its hide transition
    // (nothing when it is hidden already).
    template <class T>
    void Close(std::function<void()> callback = nullptr)
    {
        if (T* screen = Get<T>())
            Close(*screen, std::move(callback));
    }
    static void Open(UIScreen& screen);
    static void Close(UIScreen& screen, std::function<void()> callback = nullptr);

    // Registers a screen built after the registry woke (deactivating it).
    void Register(UIScreen& screen);
    // Builds every screen marked for `sceneName` under `parent` (this
    // registry's object when none), in the marks' order, and registers each.
    // The number built.
    int BuildMarked(std::string_view sceneName, engine::Transform* parent = nullptr);
    // How many screens are registered.
    size_t size() const { return screens_.size(); }

    // Enables or disables the canvas: every screen below hides or shows at
    // once, their objects and state untouched.
    void Show(bool isShowing);

    void Awake() override;

private:
    std::map<std::type_index, engine::Ref<UIScreen>> screens_;
    engine::Ref<engine::Canvas> canvas_;
};

} // namespace korvan
