/*
 * Holds weak references to the pedestrians of one path and has each living one evaluate itself
 * every frame. Members call Register first; their place in the list then fixes their starting
 * point on the path through GetStartTF.
 */
#include "world/CrowdController.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Spline.h"
#include "world/PedestrianController.h"

namespace korvan {

void CrowdController::Register(PedestrianController& pedestrian)
{
    pedestrians_.emplace_back(&pedestrian);
}

std::vector<PedestrianController*> CrowdController::GetPedestrians() const
{
    std::vector<PedestrianController*> out;
    out.reserve(pedestrians_.size());
    for (const auto& p : pedestrians_)
        if (PedestrianController* q = p.Get())
            out.push_back(q);
    return out;
}

float CrowdController::GetStartTF(const PedestrianController& pedestrian) const
{
    // With three members the results are 0, 0.25 and 0.5, so nobody starts at the very end.
    // Members that are gone still count, which keeps the spacing of the others unchanged.
    for (size_t k = 0; k < pedestrians_.size(); ++k)
        if (pedestrians_[k].Get() == &pedestrian)
            return static_cast<float>(k) / static_cast<float>(pedestrians_.size() + 1);
    return 0.0f;
}

void CrowdController::Start()
{
    engine::Spline* spline = path.Get();
    if (!spline)
        return;
    // The path object may be stored switched off; it is turned on before the spline is configured.
    if (!spline->gameObject()->activeSelf())
        spline->gameObject()->SetActive(true);
    spline->SetCheckTransformChanges(false);
}

void CrowdController::Update()
{
    // Switched-off members are looked at too: this is what wakes them.
    for (const auto& p : pedestrians_)
        if (PedestrianController* q = p.Get())
            q->EvaluateIfActive();
}

// Empties the group, so pedestrians have to register again after the controller is re-enabled.
void CrowdController::OnDisable() { pedestrians_.clear(); }

} // namespace korvan

namespace korvan {
namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<CrowdController>("CrowdController"), true);
}
} // namespace korvan
