#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// Sets the centre of mass of the rigid body on its object to its node's
// position when it starts.
class RBodyUseTrasformForCOM : public engine::Component {
public:
    void Start() override;
};

} // namespace korvan
