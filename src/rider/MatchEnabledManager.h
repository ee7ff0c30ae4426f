#pragma once

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/render/FieldStruct.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class GameObject;
}

namespace korvan {

// Mirrors objects' active states onto others: each listener entry shows
// its `listeners` while its `target` is active in the scene and hides them
// while it is not. Copied once when the manager is enabled, then at every
// frame's update when the target's state changed.
class MatchEnabledManager : public engine::Component {
public:
    struct ActiveListener {
        std::string name;
        bool lastState = false;
        engine::Ref<engine::GameObject> target;
        std::vector<engine::Ref<engine::GameObject>> listeners;

        static constexpr auto Fields()
        {
            return std::make_tuple(std::pair{"name", &ActiveListener::name},
                                   std::pair{"lastState", &ActiveListener::lastState},
                                   std::pair{"target", &ActiveListener::target},
                                   std::pair{"listeners", &ActiveListener::listeners});
        }

        // Copies the target's state to the listeners (only when it changed,
        // unless forced). True when it copied.
        bool Update(bool force);
    };

    std::vector<ActiveListener> activeListeners;

    static void RegisterFields(engine::ComponentFields<MatchEnabledManager>& f)
    {
        f.Field("activeListeners", &MatchEnabledManager::activeListeners);
    }

    void OnEnable() override;
    void Update() override;
};

} // namespace korvan
