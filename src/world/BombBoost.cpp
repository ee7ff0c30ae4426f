/*
 * Runs a bomb from drop to blast as a chain of tasks. A ghost starts on enable, a real rider's
 * effect on the rested event. ActivateBomb then places the bomb and starts BurnFuse, which calls
 * Explode, which starts EffectOver, which calls End one frame later. End deactivates the object,
 * and the OnDisable this causes clears firing and drops the subscription.
 */
#include "world/BombBoost.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/MathTools.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/IDestructible.h"
#include "rider/PhysicsTools.h"
#include "rider/Rider.h"
#include "world/FXManager.h"

namespace korvan {

engine::Hook<void(int32_t, float)> BombBoost::addCrashEffectToCurrent;
engine::Hook<bool(engine::GameObject&, const glm::vec3&)> BombBoost::hitPedestrian;
engine::Hook<void(const glm::vec3&)> BombBoost::playExplosionSounds;

namespace {

// The first active destructible on the object or its parents.
IDestructible* DestructibleOf(engine::Transform* t)
{
    // Nearest first: an inactive object is passed over, but the climb goes on to its parents.
    for (; t; t = t->parent()) {
        if (!t->gameObject()->activeInHierarchy())
            continue;
        for (engine::Component* c : t->gameObject()->GetComponents<engine::Component>())
            if (auto* d = dynamic_cast<IDestructible*>(c))
                return d;
    }
    return nullptr;
}

} // namespace

void BombBoost::Awake()
{
    bomb = transform()->Find("Bomb");
    if (engine::Transform* fx = transform()->Find("Bomb/Fuse/FX"))
        fuseFX = fx->gameObject();
    if (engine::Transform* s = transform()->Find("Bomb/Sound"))
        sound = s->gameObject()->GetComponent<engine::AudioSource>();
}

void BombBoost::OnEnable()
{
    if (isGhost) {
        ActivateBomb();
        return;
    }
    restToken_ = Rider::onBecameRested.Subscribe([this] { ActivateBomb(); });
}

void BombBoost::OnDisable()
{
    firing = false;
    if (!isGhost) {
        Rider::onBecameRested.Unsubscribe(restToken_);
        restToken_ = 0;
    }
}

void BombBoost::ActivateBomb()
{
    // While a bomb is already firing, a further rest event changes nothing.
    if (firing)
        return;
    bomb = transform()->Find("Bomb");
    if (bomb && rider && rider->middleSpine) {
        bomb->SetPosition(rider->middleSpine->position() + dropOffset);
        bomb->gameObject()->SetActive(true);
        if (auto* rb = bomb->gameObject()->GetComponent<engine::Rigidbody>()) {
            // Velocity left from an earlier drop would add to the fall, so it is cleared before
            // the random spin.
            rb->SetVelocity(glm::vec3(0.0f));
            rb->AddTorque(MathTools::RandomVector3() * 500.0f, engine::ForceMode::Impulse);
        }
    }
    firing = true;
    fuseTask_ = StartTask(BurnFuse());
    if (!isGhost)
        addCrashEffectToCurrent.Invoke(static_cast<int32_t>(Type::BombBoost), duration_);
}

engine::Task BombBoost::BurnFuse()
{
    if (fuseFX)
        fuseFX->SetActive(true);
    if (sound)
        sound->Play();
    engine::Transform* fuse = bomb ? bomb->Find("Fuse") : nullptr;
    while (progression < 1.0f) {
        // A 2 second duration at 0.02 seconds a frame adds 0.01 each time; a duration of zero ends
        // the fuse after one frame.
        progression += duration_ > 0.0f ? engine::Time::DeltaTime() / duration_ : 1.0f;
        if (fuse) {
            // The last step may pass 1, so the clamp stops the fuse at height 0.15; halfway it
            // stands at 0.225.
            const float t = std::min(progression, 1.0f);
            fuse->SetLocalPosition(glm::vec3(0.0f, 0.3f + (0.15f - 0.3f) * t, 0.0f));
        }
        co_await engine::NextFrame{};
    }
    if (fuseFX)
        fuseFX->SetActive(false);
    // Explode deactivates the bomb, so the sound's object moves out from under it first; End puts
    // it back.
    if (sound)
        sound->transform()->SetParent(transform(), true);
    Explode();
}

void BombBoost::Explode()
{
    const glm::vec3 at = bomb ? bomb->position() : transform()->position();
    playExplosionSounds.Invoke(at);
    if (FXManager* fx = FXManager::instance) {
        fx->CreateFX(explosion, at, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        // forceDirection must not be zero, as normalize divides by its length.
        fx->CreateFX(debris, at, glm::quatLookAtLH(glm::normalize(forceDirection), glm::vec3(0.0f, 1.0f, 0.0f)));
    }
    if (!isGhost && rider && rider->middleSpine)
        if (auto* back = rider->middleSpine->gameObject()->GetComponent<engine::Rigidbody>())
            PhysicsTools::SetLimbState(back, false, forceDirection * force, true, true);
    for (engine::Collider* c : engine::Physics::OverlapSphere(at, radius, forceMask.value,
                                                              engine::QueryTriggerInteraction::Collide)) {
        // The push points away from the blast and grows with distance: a collider 3 units off gets
        // a length of 6 with the default factor of 2.
        const glm::vec3 push = (c->transform()->position() - at) * propExplosionForce;
        if (IDestructible* d = DestructibleOf(c->transform()))
            d->Destruct(push);
        else
            hitPedestrian.Invoke(*c->gameObject(), push);
    }
    if (bomb)
        bomb->gameObject()->SetActive(false);
    StartTask(EffectOver());
}

engine::Task BombBoost::EffectOver()
{
    co_await engine::NextFrame{}; // the next physics step runs before the next frame's tasks
    End();
}

void BombBoost::End()
{
    if (sound && bomb)
        sound->transform()->SetParent(bomb, true);
    gameObject()->SetActive(false);
    active = false;
}

void BombBoost::CancelEffect()
{
    // Stopped before End, so a cancelled fuse cannot go on to explode.
    StopTask(fuseTask_);
    End();
}

} // namespace korvan
