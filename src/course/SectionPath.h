#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class Spline;
}

namespace korvan {

// The guiding centre line of a section: the spline on its own object.
class SectionPath : public engine::Component {
public:
    engine::Ref<engine::Spline> path;

    void Awake() override;
    engine::Spline* GetPath();
};

} // namespace korvan
