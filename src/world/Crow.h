#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {
class AudioSource;
class Transform;
} // namespace engine

namespace korvan {

// A flying crow, taken from the crow spawner's pool: it flies off in a
// straight line towards a point ahead and above for `flightTime` seconds,
// cawing at the next of a few pitches, and goes back to the pool.
class Crow : public engine::Component {
public:
    float flightSpeed = 3.0f;
    float flightHeight = 5.0f;
    float zOffset = 15.0f;
    float flightTime = 5.0f;
    glm::vec3 targetVector{0.0f};
    glm::vec3 localStartPosition{0.0f};
    float disableTime = 0.0f;
    engine::Transform* parent = nullptr;
    engine::AudioSource* voice = nullptr;
    std::vector<float> cawPitches{0.7f, 1.3f, 1.0f, 1.3f};
    static int cawIndex;

    static void RegisterFields(engine::ComponentFields<Crow>& f)
    {
        f.Field("flightSpeed", &Crow::flightSpeed);
        f.Field("flightHeight", &Crow::flightHeight);
        f.Field("zOffset", &Crow::zOffset);
        f.Field("flightTime", &Crow::flightTime);
    }

    static void ResetStatics() { cawIndex = 0; }
    // The pitch the last take-off gave its voice.
    float lastPitch = 1.0f;

    // Takes off from where it was put (the spawner calls it once the crow
    // is out of the pool and switched on).
    void TakeOff();

    void Awake() override;
    void Update() override;
};

} // namespace korvan
