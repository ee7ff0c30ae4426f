#pragma once

#include "engine/Component.h"
#include "engine/ComponentRegistry.h"
#include "engine/LayerMask.h"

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
