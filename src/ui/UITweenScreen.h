#pragma once

#include "engine/scene/Ref.h"
#include "ui/TweenSet.h"
#include "ui/UIScreen.h"

namespace korvan {

// A screen whose show and hide play a tween set; the hide deactivates the
// object only when the set's counted tweens have all stopped.
class UITweenScreen : public UIScreen {
public:
    template <class Self>
    static void RegisterFields(engine::ComponentFields<Self>& f)
    {
        f.Field("showTween", &UITweenScreen::showTween);
    }

    engine::Ref<TweenSet> showTween;

    void Transition(bool isShown, std::function<void()> callback) override
    {
        if (!showTween) {
            UIScreen::Transition(isShown, std::move(callback));
            return;
        }
        if (isShown)
            showTween->Show(std::move(callback));
        else
            showTween->Hide(std::move(callback));
    }
};

} // namespace korvan
