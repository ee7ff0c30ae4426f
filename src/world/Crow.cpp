/*
 * Flies a crow along a fixed heading and ends the flight by game time. TakeOff picks the target,
 * turns the crow towards it, sets the end time and plays the caw; Update then moves it along its
 * forward direction and hands it back once the time has passed. The caw index is static, so
 * successive take-offs step through the pitches whichever crow is used.
 */
#include "world/Crow.h"

#include "engine/audio/AudioSource.h"
#include "engine/base/Random.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "world/CrowSpawner.h"

namespace korvan {

int Crow::cawIndex = 0;

void Crow::Awake()
{
    parent = transform()->parent();
    if (parent)
        localStartPosition = transform()->localPosition();
    voice = gameObject()->GetComponentInChildren<engine::AudioSource>(true);
}

void Crow::TakeOff()
{
    const glm::vec3 p = transform()->position();
    // The x is a world coordinate near the centre line, while y and z are offsets from the crow.
    // With the default fields, a crow at (4, 2, 100) aims at a height of about 7, give or take 5,
    // and at z 115.
    targetVector = glm::vec3(static_cast<float>(engine::Random::Range(-10, 10)),
                             p.y + flightHeight + static_cast<float>(engine::Random::Range(-5, 5)), p.z + zOffset);
    transform()->LookAt(targetVector);
    disableTime = engine::Time::GameTime() + flightTime;
    if (!cawPitches.empty()) {
        // The index is shared between crows, so it may lie outside this crow's own list.
        if (cawIndex < 0 || static_cast<size_t>(cawIndex) >= cawPitches.size())
            cawIndex = 0;
        lastPitch = cawPitches[static_cast<size_t>(cawIndex)];
        cawIndex = (cawIndex + 1) % static_cast<int>(cawPitches.size());
        if (voice) {
            voice->SetPitch(lastPitch);
            voice->Play();
        }
    }
}

void Crow::Update()
{
    if (engine::Time::GameTime() > disableTime) {
        // Without a spawner there is no pool to return to, so the crow just switches itself off.
        if (CrowSpawner::instance)
            CrowSpawner::instance->ReleaseCrow(gameObject());
        else
            gameObject()->SetActive(false);
    }
    transform()->SetPosition(transform()->position() + transform()->forward() * (flightSpeed * engine::Time::DeltaTime()));
}

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<Crow>("Crow"), true);
}

} // namespace korvan
