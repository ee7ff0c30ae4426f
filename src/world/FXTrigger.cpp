/*
 * Turns physics contacts into pooled effects and grass sounds. The three callbacks pick an effect
 * name, a position and a velocity and pass them to Spawn, which goes through FXManager; PlaySound
 * is shared, so one timer covers all of them. An empty effect name turns off an entry or exit
 * completely, sound included, whereas a collision can still sound without an effect.
 */
#include "world/FXTrigger.h"

#include <glm/geometric.hpp>

#include "engine/base/Quaternion.h"
#include "engine/base/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/SkateController.h"
#include "world/FXManager.h"

namespace korvan {

engine::Hook<void(const glm::vec3&)> FXTrigger::playGrassHit;

void FXTrigger::Spawn(const std::string& fx, const glm::vec3& at, const glm::vec3& velocity)
{
    if (!FXManager::instance)
        return;
    const float speed = glm::length(velocity);
    // A zero velocity has no direction and would divide by zero, so it gets the identity rotation.
    const glm::quat rotation = speed > 0.0f ? engine::Quaternion::LookRotation(velocity / speed)
                                            : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    FXManager::instance->CreateFX(fx, at, rotation, velocity, true);
}

void FXTrigger::PlaySound(const glm::vec3& at)
{
    const float now = engine::Time::GameTime();
    // With a rate of 0.25, a sound at 10.0 blocks others until game time has passed 10.25.
    if (now > nextSound) {
        playGrassHit.Invoke(at);
        nextSound = now + maxSoundRate;
    }
}

// A rigidbody counts only if it sits on the collider's own object; one on a parent is passed over
// in favour of the SkateController. With neither, a unit velocity along +z stands in.
glm::vec3 FXTrigger::VelocityOf(engine::Collider& other) const
{
    engine::Rigidbody* body = other.attachedRigidbody();
    if (body && body->gameObject() == other.gameObject())
        return body->velocity();
    if (SkateController* controller = other.gameObject()->GetComponent<SkateController>())
        return controller->velocity;
    return glm::vec3(0.0f, 0.0f, 1.0f);
}

void FXTrigger::OnCollisionEnter(const engine::Collision& collision)
{
    const float now = engine::Time::GameTime();
    if (!collide.empty() && now > nextFX) {
        // Without contact points the effect appears at this object's own position.
        const glm::vec3 at = collision.contacts.empty() ? transform()->position() : collision.contacts[0].point;
        Spawn(collide, at, -collision.relativeVelocity);
        nextFX = now + maxFXRate;
    }
    if (sound != 0 && collision.gameObject)
        PlaySound(collision.gameObject->transform()->position());
}

void FXTrigger::OnTriggerEnter(engine::Collider& other)
{
    if (enter.empty())
        return;
    glm::vec3 v = VelocityOf(other);
    // An entering object at rest still gives its effect a direction and drift; the exit path
    // passes a zero velocity on unchanged.
    if (glm::length(v) == 0.0f)
        v = glm::vec3(0.0f, 0.0f, 1.0f);
    Spawn(enter, other.transform()->position(), v);
    if (sound != 0)
        PlaySound(other.transform()->position());
}

void FXTrigger::OnTriggerExit(engine::Collider& other)
{
    if (exit.empty())
        return;
    Spawn(exit, other.transform()->position(), VelocityOf(other));
    if (sound != 0)
        PlaySound(other.transform()->position());
}

} // namespace korvan
