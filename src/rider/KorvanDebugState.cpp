/*
 * Schedules the destruction of its own object 10 seconds after waking.
 */
#include "rider/KorvanDebugState.h"

#include "engine/scene/GameObject.h"

namespace korvan {

void KorvanDebugState::Awake()
{
    engine::Object::Destroy(gameObject(), LIFETIME);
}

} // namespace korvan
