#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {
class GameObject;
}

namespace korvan {

// The enhancement steps of one prize wheel: each step swaps some of the
// wheel's segments for better ones (shows each object of its `add` list and
// hides the object of `remove` at the same position). Steps are applied in
// order, one per enhancement video, and all taken back by Reset; they are
// not saved.
//
// Template field "steps": [{"add": ["path", ...], "remove": ["path", ...]}],
// the paths relative to the object the manager is on, found at first use.
class PrizeWheelEnhancementManager : public engine::Component {
public:
    struct EnhancementStep {
        std::vector<engine::GameObject*> add;
        std::vector<engine::GameObject*> remove;
        void Toggle(bool on) const;
    };

    nlohmann::ordered_json steps = nlohmann::ordered_json::array();
    int stepIndex = 0;

    // A step is left to apply.
    bool avaliable() { return stepIndex < stepCount(); }
    int stepCount() { return static_cast<int>(resolvedSteps().size()); }
    const std::vector<EnhancementStep>& resolvedSteps();

    // Applies the next step (nothing once every step is applied).
    void Step();
    // Takes every step back.
    void Reset();

    static void RegisterFields(engine::ComponentFields<PrizeWheelEnhancementManager>& f)
    {
        f.Field("steps", &PrizeWheelEnhancementManager::steps);
    }

private:
    void Resolve();
    std::vector<EnhancementStep> resolved_;
    bool resolvedOnce_ = false;
};

} // namespace korvan
