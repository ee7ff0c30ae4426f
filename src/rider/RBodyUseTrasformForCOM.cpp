/*
 * Works once, in Start, so later movement of the node is not followed, and an object without a
 * rigid body is left alone.
 */
#include "rider/RBodyUseTrasformForCOM.h"

#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

void RBodyUseTrasformForCOM::Start()
{
    if (auto* rb = GetComponent<engine::Rigidbody>())
        rb->SetCenterOfMass(transform()->position());
}

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<RBodyUseTrasformForCOM>("RBodyUseTrasformForCOM"), true);
}

} // namespace korvan
