#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class RectTransform;
class Transform;
} // namespace engine

namespace korvan {

// Places the counting children on an arc of radius min(w, h) / 2: the first
// at 90 + offset degrees, the others following clockwise by arc / n.
class RadialLayoutGroup : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<RadialLayoutGroup>& f);

    float arc = 360.0f;
    float offset = 0.0f;
    bool alignToDirection = false;

    // The direct children whose own active flag is set and that are not
    // marked to ignore layout (shared by the layout groups).
    static std::vector<engine::Transform*> CountingChildren(const engine::Transform* parent);

    void Awake() override;
    void Update() override;

private:
    engine::Ref<engine::RectTransform> rectTransform_;
    // Whether it has placed a child yet (counted once).
    bool laidOut_ = false;
};

} // namespace korvan
