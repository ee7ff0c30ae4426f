#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "ui/DynamicGridLayoutGroup.h"

namespace engine {
class RectTransform;
}

namespace korvan {

// The same sizing as DynamicGridLayoutGroup applied every frame to a plain
// grid layout group beside it.
class DynamicGridLayoutGroupLegacy : public engine::Component {
public:
    using OrientationConstraint = DynamicGridLayoutGroup::OrientationConstraint;

    static void RegisterFields(engine::ComponentFields<DynamicGridLayoutGroupLegacy>& f);

    bool forceExpandWidth = false;
    bool forceExpandHeight = false;
    bool equilateralize = false;
    OrientationConstraint orientationConstraint = OrientationConstraint::None;

    // Takes the grid and the rectangle on the first call, computes on later ones.
    void Refresh();
    void Update() override { Refresh(); }

private:
    engine::Ref<engine::RectTransform> rectTransform_;
    engine::Ref<engine::GridLayoutGroup> grid_;
};

} // namespace korvan
