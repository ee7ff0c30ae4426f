/*
 * Turns a limb's collisions into BoneImpact calls on the Rider above it and, on vehicles, a metal
 * hit sound. A limb without a Rider disables itself on waking.
 */
#include "rider/RiderBone.h"

#include <glm/geometric.hpp>

#include "core/AudioManager.h"
#include "engine/base/Time.h"
#include "engine/physics/Collision.h"
#include "engine/scene/GameObject.h"
#include "rider/Rider.h"

namespace korvan {

engine::Hook<bool(const engine::GameObject&)> RiderBone::isVehicle;

void RiderBone::Awake()
{
    rider = GetComponentInParent<Rider>(true);
    if (!rider)
        SetEnabled(false);
}

void RiderBone::OnCollisionEnter(const engine::Collision& collision)
{
    if (!rider || !enabled())
        return;
    const float impact = glm::length(collision.relativeVelocity);
    if (!collision.contacts.empty())
        rider->BoneImpact(collision.contacts.front().point, impact, collision.contacts.front().normal);
    const float now = engine::Time::GameTime();
    // Only the sound is rate-limited: with the default soundRate, a collision at 1.00 s holds it
    // back until 1.15 s, while impacts still go through.
    if (now >= nextSound) {
        if (collision.gameObject && isVehicle.InvokeOr(false, *collision.gameObject) && AudioManager::instance)
            AudioManager::instance->PlaySoundEffect(SoundType::HitMetal, true, false, collision.gameObject->transform());
        nextSound = now + soundRate;
    }
}

} // namespace korvan
