#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RaycastResult.h"

namespace engine {

// Finds the objects under a pointer for the event systems. Every enabled
// raycaster is asked; the results are sorted top-most first.
class BaseRaycaster : public Component {
public:
    virtual void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) = 0;
    // Draw rank of what this raycaster hits (higher is on top).
    virtual int canvasRank() const { return 0; }

    static const std::vector<BaseRaycaster*>& All();

    void OnEnable() override;
    void OnDisable() override;
    ~BaseRaycaster() override;

protected:
    BaseRaycaster() = default;
};

} // namespace engine
