/*
 * Turns hazard detection off and the board shield on when the powerup starts, and reverses both
 * when it ends; with no Korvan instance, nothing happens.
 */
#include "world/PowerupShield.h"

#include "rider/Korvan.h"
#include "rider/SkateController.h"

namespace korvan {

namespace {

void Shield(bool on)
{
    Korvan* korvan = Korvan::Instance;
    if (!korvan)
        return;
    korvan->DetectHazards(!on);
    if (SkateController* movement = korvan->movement())
        movement->EnableShield(on);
}

} // namespace

void PowerupShield::OnEnablePowerup()
{
    Shield(true);
}

void PowerupShield::OnDisablePowerup()
{
    Shield(false);
}

} // namespace korvan
