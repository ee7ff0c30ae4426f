#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"

namespace engine {
class Text;
class GameObject;
} // namespace engine

namespace korvan {

// The time until the next present, "h:mm.ss"; hidden while none is due.
class UIGiftTimer : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<UIGiftTimer>& f)
    {
        f.Field("text", &UIGiftTimer::text).Field("data", &UIGiftTimer::dataObject);
    }

    engine::Ref<engine::Text> text;
    engine::GameObject* data = nullptr;
    // The "Offset" object as the layout names it (taken into `data`).
    engine::Ref<engine::GameObject> dataObject;
    // Time left until the next present (zero when none was collected yet).
    static std::function<std::chrono::seconds()> timeUntilPresent;

    // Hours (days dropped), minutes and seconds of the time left.
    static std::string GetStringTimeToUnlock(std::chrono::seconds time);

    void Update() override;
};

} // namespace korvan
