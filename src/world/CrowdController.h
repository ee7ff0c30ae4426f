#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class Spline;
}

namespace korvan {

class PedestrianController;

// The group of pedestrians that share one path (its control points, in
// order, are the walkway): members register as they are generated, are
// spread along the path at the start and are switched on and off every
// frame by their distance to the rider.
class CrowdController : public engine::Component {
public:
    engine::Ref<engine::Spline> path;
    bool randomiseDirection = true;

    static void RegisterFields(engine::ComponentFields<CrowdController>& f)
    {
        f.Field("path", &CrowdController::path);
        f.Field("randomiseDirection", &CrowdController::randomiseDirection);
    }

    void Register(PedestrianController& pedestrian);
    // The members still alive, in the order they registered.
    std::vector<PedestrianController*> GetPedestrians() const;
    // k / (n + 1) for the k-th of n members (from 0); 0 for a stranger.
    float GetStartTF(const PedestrianController& pedestrian) const;

    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    std::vector<engine::Ref<PedestrianController>> pedestrians_;
};

} // namespace korvan
