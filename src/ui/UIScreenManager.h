#pragma once

#include <map>
#include <typeindex>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "ui/UIScreen.h"

namespace engine {
class Canvas;
}

namespace korvan {

// Registers every screen below it by its concrete type; the run state
// machine fetches screens from it by type, shows them by activating them
// and hides them with UIScreen::Hide.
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

    // Enables or disables the canvas: every screen below hides or shows at
    // once, their objects and state untouched.
    void Show(bool isShowing);

    void Awake() override;

private:
    std::map<std::type_index, engine::Ref<UIScreen>> screens_;
    engine::Ref<engine::Canvas> canvas_;
};

} // namespace korvan
