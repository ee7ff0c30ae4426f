/*
 * Widens the coin-collection sphere while the powerup runs and then restores the radius read at
 * awake; with no collider set, nothing happens.
 */
#include "world/PowerupCoinMagnet.h"

#include "engine/physics/SphereCollider.h"

namespace korvan {

void PowerupCoinMagnet::OnPowerupAwake()
{
    if (auto* c = collectionCollider.Get())
        startRadius = c->radius();
}

void PowerupCoinMagnet::OnEnablePowerup()
{
    if (auto* c = collectionCollider.Get())
        c->SetRadius(powerupRadius);
}

void PowerupCoinMagnet::OnDisablePowerup()
{
    if (auto* c = collectionCollider.Get())
        c->SetRadius(startRadius);
}

} // namespace korvan
