#pragma once

#include "engine/base/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class TrailRenderer;
}

namespace korvan {

class Korvan;
class SkateController;

// The marks one wheel leaves: a ground trail while the board rolls on a
// surface and a skid trail while it skids out, from the events of its
// rider's board controller. Its two trails are the TrailRenderers of its
// children "Ground" and "Skid".
class WheelEffects : public engine::Component {
public:
    bool isSkidEmitting = false;
    bool isGroundEmitting = false;
    engine::TrailRenderer* groundedTrail = nullptr;
    engine::TrailRenderer* skidTrail = nullptr;
    Korvan* korvan = nullptr;

    static void RegisterFields(engine::ComponentFields<WheelEffects>& f) { (void)f; }

    void EnableSkid(bool enable);
    void EnableGround(bool enable);

    void Start() override;
    void OnDestroy() override;

private:
    engine::EventToken skid_ = 0, grounded_ = 0, movement_ = 0;
    // The controller subscribed to, held by handle: it may go first.
    engine::Ref<SkateController> controller_;
};

} // namespace korvan
