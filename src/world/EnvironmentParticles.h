#pragma once

#include <vector>

#include "engine/base/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {
class ParticleSystem;
}

namespace korvan {

class BoundedParticleSystem;
class EnvironmentParticlesFlipper;

// The theme's weather (rain, snow, leaves, dust), carried by the rider: an
// ambient emitter switched on and off along the course by the flippers in
// the sections; over the last `activationChangeFadeDistance` before a
// flipper the fog blends between the scene's own fog (on) and the emitter's
// off-fog.
class EnvironmentParticles : public engine::Component {
public:
    std::vector<EnvironmentParticlesFlipper*> flippers;
    BoundedParticleSystem* bps = nullptr;
    engine::ParticleSystem* ps = nullptr;
    bool needsSorting = false;
    float isActive = 1.0f;
    engine::Color fogColor_on{0.5f, 0.5f, 0.5f, 1.0f};
    float fogStart_on = 0.0f;
    float fogEnd_on = 300.0f;
    float activationChangeFadeDistance = 10.0f;
    engine::Color fogColor_off{0.5f, 0.5f, 0.5f, 1.0f};
    float fogStart_off = 0.0f;
    float fogEnd_off = 300.0f;
    bool bInited = false;

    static void RegisterFields(engine::ComponentFields<EnvironmentParticles>& f)
    {
        f.Field("activationChangeFadeDistance", &EnvironmentParticles::activationChangeFadeDistance);
        f.Field("fogColor_off", &EnvironmentParticles::fogColor_off);
        f.Field("fogStart_off", &EnvironmentParticles::fogStart_off);
        f.Field("fogEnd_off", &EnvironmentParticles::fogEnd_off);
    }

    static EnvironmentParticles* instance();
    static void AddFlipper(EnvironmentParticlesFlipper* flipper);
    static void RemoveFlipper(EnvironmentParticlesFlipper* flipper);
    static float GetFlipperValue(const EnvironmentParticlesFlipper& flipper);
    static void ApplyFogSettings(const engine::Color& colour, float start, float end);

    // The weather amount for a camera at z (the flippers sorted).
    float ValueAt(float cameraZ) const;
    // One frame with the camera at z.
    void Step(float cameraZ);

    void Update() override;
    void OnDestroy() override;

private:
    bool Init();
    static EnvironmentParticles* instance_;
    bool dead_ = false;
};

} // namespace korvan
