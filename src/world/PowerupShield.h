#pragma once

#include "world/Powerup.h"

namespace korvan {

// The shield: while it runs the player's hazard crashes are off and the
// board controller's shield is on.
class PowerupShield : public Powerup {
public:
    static void RegisterFields(engine::ComponentFields<PowerupShield>& f) { Powerup::RegisterFields(f); }

protected:
    void OnEnablePowerup() override;
    void OnDisablePowerup() override;
};

} // namespace korvan
