/*
 * Registers the component by name during static initialization in every build, while the collision
 * handler is compiled only without NDEBUG.
 */
#include "core/LogCollision.h"

#ifndef NDEBUG
#include "engine/physics/Collision.h"
#include "engine/scene/GameObject.h"
#include "engine/base/Log.h"
#endif

namespace korvan {

namespace {
// The comma operator discards any result of Register and yields true, giving the call a variable
// to initialize.
const bool registeredByName = (engine::ComponentRegistry::Register<LogCollision>("LogCollision"), true);
}

#ifndef NDEBUG
void LogCollision::OnCollisionEnter(const engine::Collision& collision)
{
    if (!collision.gameObject || !detectionLayer.Contains(collision.gameObject->layer()))
        return;
    engine::Log::Info(gameObject()->name() + " collided with " + collision.gameObject->name() + " on layer " +
                      engine::LayerMask::LayerToName(collision.gameObject->layer()));
}
#endif

} // namespace korvan
