#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {
class AudioSource;
}

namespace korvan {

// A knock on every contact that begins, louder the harder the hit (relative
// speed × velToVol) and at a pitch drawn between the two ranges.
class CollisionSound : public engine::Component {
public:
    engine::AudioSource* source = nullptr;
    float lowPitchRange = 0.5f;
    float highPitchRange = 1.0f;
    float velToVol = 0.2f;

    static void RegisterFields(engine::ComponentFields<CollisionSound>& f)
    {
        f.Field("lowPitchRange", &CollisionSound::lowPitchRange);
        f.Field("highPitchRange", &CollisionSound::highPitchRange);
        f.Field("velToVol", &CollisionSound::velToVol);
    }

    // One contact at that relative speed.
    void Knock(float relativeSpeed);

    void Awake() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
};

} // namespace korvan
