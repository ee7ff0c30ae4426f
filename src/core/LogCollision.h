#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/base/LayerMask.h"

namespace korvan {

// A development aid holding a layer mask. Development builds log (at the
// engine's Info level) each collision that begins with an object on one of
// those layers; release builds (NDEBUG) do nothing.
class LogCollision : public engine::Component {
public:
    engine::LayerMask detectionLayer;

#ifndef NDEBUG
    void OnCollisionEnter(const engine::Collision& collision) override;
#endif

    static void RegisterFields(engine::ComponentFields<LogCollision>& f)
    {
        f.Field("detectionLayer", &LogCollision::detectionLayer);
    }
};

} // namespace korvan
