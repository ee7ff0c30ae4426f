#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// Pins its node to its parent's origin after every frame.
class GlueHack : public engine::Component {
public:
    void LateUpdate() override;
};

} // namespace korvan
