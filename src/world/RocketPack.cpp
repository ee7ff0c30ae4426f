/*
 * Drives the rider's spine body each update with one steered thrust until the effect's progress
 * reaches 1. SetupEffect must run first: it finds that body and gathers the emitters and flares
 * that ToggleActive switches. The three direction helpers feed UpdateEffect, and finishing or
 * cancelling both go through End.
 */
#include "world/RocketPack.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/LensFlare.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/Rider.h"
#include "world/CourseSteering.h"

namespace korvan {

void RocketPack::Awake()
{
    sound = GetComponent<engine::AudioSource>();
}

void RocketPack::SetupEffect()
{
    // Cleared first so that a rider without a middle spine, or a spine without a body, leaves no
    // body from an earlier mount to be pushed.
    backRB = nullptr;
    if (rider && rider->middleSpine)
        backRB = rider->middleSpine->gameObject()->GetComponent<engine::Rigidbody>();
    if (rider && rider->middleSpine) {
        transform()->SetParent(rider->middleSpine, false);
        transform()->SetPositionAndRotation(rider->middleSpine->position(), rider->middleSpine->rotation());
    }
    emitters = GetComponentsInChildren<engine::ParticleSystem>(true);
    flares = GetComponentsInChildren<engine::LensFlare>(true);
    ToggleActive(true);
}

void RocketPack::ToggleActive(bool on)
{
    for (engine::ParticleSystem* e : emitters)
        on ? e->Play() : e->Stop();
    for (engine::LensFlare* f : flares)
        f->SetEnabled(on);
    if (sound)
        on ? sound->Play() : sound->Stop();
}

glm::vec3 RocketPack::GetAscendForce() const
{
    engine::RaycastHit hit;
    const glm::vec3 here = transform()->position();
    float h = maxHeight;
    if (engine::Physics::Raycast(here, glm::vec3(0.0f, -1.0f, 0.0f), hit))
        h = glm::distance(here, hit.point);
    // The factor below is 1 - 1.5k: full lift at the ground, zero at two thirds of maxHeight, a
    // downward pull of half strength at the top. With maxHeight 7, a height of 3.5 gives k = 0.5
    // and a factor of 0.25. No ground hit counts as maximum height.
    const float k = std::clamp(maxHeight > 0.0f ? h / maxHeight : 1.0f, 0.0f, 1.0f);
    return glm::vec3(0.0f, 1.0f, 0.0f) * ascendInfluence * (1.0f + (-0.5f - 1.0f) * k);
}

glm::vec3 RocketPack::GetCenteringForce() const
{
    const glm::vec3 here = transform()->position();
    const float dx = CoursePathPositionAt(here).x - here.x;
    const float s = dx > 0.0f ? 1.0f : dx < 0.0f ? -1.0f : 0.0f;
    return glm::vec3(s, 0.0f, 0.0f) * centerOnTrackInfluence;
}

glm::vec3 RocketPack::GetForwardForce() const
{
    return glm::vec3(0.0f, 0.0f, 1.0f) * progressForwardInfluence;
}

void RocketPack::UpdateEffect()
{
    progression = ProgressNow();
    if (!isGhost && backRB) {
        // The influences weigh only the direction, since the sum is normalised; rocketForce and
        // the curve set the strength.
        const glm::vec3 d = transform()->up() + GetAscendForce() + GetCenteringForce() + GetForwardForce();
        const float len = glm::length(d);
        if (len > 0.0f)
            backRB->AddForce(d / len * rocketForce * thrustCurve.Evaluate(progression), engine::ForceMode::Acceleration);
        const glm::vec3 v = backRB->velocity();
        const float speed = glm::length(v);
        if (speed > maxSpeed)
            backRB->SetVelocity(v / speed * maxSpeed);
    }
    if (progression >= 1.0f)
        End();
}

void RocketPack::End()
{
    ToggleActive(false);
    transform()->SetParent(nullptr, true);
    gameObject()->SetActive(false);
    active = false;
}

} // namespace korvan
