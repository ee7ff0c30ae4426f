/*
 * Plays a knock when a contact begins: Awake fetches the audio source, OnCollisionEnter passes on
 * the impact speed, and Knock sets pitch and volume before playing.
 */
#include "core/CollisionSound.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/base/Random.h"
#include "engine/physics/Collision.h"
#include "engine/scene/GameObject.h"

namespace korvan {

void CollisionSound::Awake() { source = GetComponent<engine::AudioSource>(); }

void CollisionSound::OnCollisionEnter(const engine::Collision& collision)
{
    Knock(glm::length(collision.relativeVelocity));
}

void CollisionSound::Knock(float relativeSpeed)
{
    if (!source)
        return;
    source->SetPitch(engine::Random::Range(lowPitchRange, highPitchRange));
    // With velToVol at 0.2, speed 3 gives 0.6, and from speed 5 the volume stays at 1.
    source->SetVolume(std::min(1.0f, relativeSpeed * velToVol));
    source->Play();
}

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<CollisionSound>("CollisionSound"), true);
}

} // namespace korvan
