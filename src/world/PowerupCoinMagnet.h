#pragma once

#include "engine/physics/SphereCollider.h"
#include "engine/scene/Ref.h"
#include "world/Powerup.h"


namespace korvan {

// The coin magnet: while it runs, the rider's coin-collection volume grows to
// `powerupRadius`, so coins within it fly to the rider.
class PowerupCoinMagnet : public Powerup {
public:
    engine::Ref<engine::SphereCollider> collectionCollider;
    float powerupRadius = 15.0f;
    float startRadius = 0.0f;

    static void RegisterFields(engine::ComponentFields<PowerupCoinMagnet>& f)
    {
        Powerup::RegisterFields(f);
        f.Field("collectionCollider", &PowerupCoinMagnet::collectionCollider);
        f.Field("powerupRadius", &PowerupCoinMagnet::powerupRadius);
    }

protected:
    void OnPowerupAwake() override;
    void OnEnablePowerup() override;
    void OnDisablePowerup() override;
};

} // namespace korvan
