#pragma once

#include <limits>

#include "engine/ui/BaseRaycaster.h"

namespace engine {

class Camera;

// Ray casts from a camera (the one on its object, else the main camera)
// through the pointer into the physics world: the nearest collider, trigger
// or not, on a layer of `eventMask`. Its hits rank below every canvas, so
// the screen's elements take a pointer first.
class PhysicsRaycaster : public BaseRaycaster {
public:
    int eventMask = ~0;

    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override;
    int canvasRank() const override { return std::numeric_limits<int>::min() / 2; }

private:
    Camera* eventCamera() const;
};

} // namespace engine
