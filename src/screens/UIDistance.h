/*
 * Keeps the target text and the last number written to it, which lets the update skip unchanged
 * frames.
 */
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"

namespace engine {
class Text;
}

namespace korvan {

// The run's distance in whole metres ("123m").
class UIDistance : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<UIDistance>& f) { f.Field("text", &UIDistance::text); }

    engine::Ref<engine::Text> text;
    // No distance from zero up equals -1, so the first update writes even a zero.
    int lastValue = -1;

    void Start() override { lastValue = -1; }
    void Update() override;
};

} // namespace korvan
