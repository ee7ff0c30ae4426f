#include "core/Layers.h"

#include <string>

#include "engine/base/LayerMask.h"
#include "engine/physics/Physics.h"

namespace korvan {

void Layers::NameAll()
{
    for (const Entry& e : TABLE)
        engine::LayerMask::SetLayerName(e.layer, std::string(e.name));
    // The rider object's collider never stands on its own body or board.
    engine::Physics::IgnoreLayerCollision(KORVAN, RIDER);
    engine::Physics::IgnoreLayerCollision(KORVAN, BOARD);
    // Loose light things (cones) never block the rider object itself (the
    // board and limbs ride with their collisions off: a cone tells by itself
    // when the board reaches it, see rider/BoardFlip).
    engine::Physics::IgnoreLayerCollision(KORVAN, DEBRIS);
    // The rider's own sensing volumes never touch the rider.
    for (int volume : {COIN_MAGNET, POWERUP_REPEL, POWERUP_RESIZE, POWERUP_SHIELD})
        for (int own : {KORVAN, RIDER, BOARD})
            engine::Physics::IgnoreLayerCollision(volume, own);
    // The lesson's volumes start the lesson as the rider itself gets there,
    // not when a sensing volume of its or anything else passes.
    for (int layer = 0; layer < engine::LayerMask::LAYER_COUNT; ++layer)
        if (layer != KORVAN)
            engine::Physics::IgnoreLayerCollision(TUTORIAL, layer);
}

} // namespace korvan
