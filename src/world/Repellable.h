#pragma once

#include <glm/vec3.hpp>

#include "engine/base/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"
#include "ui/IUngroundable.h"
#include "world/PowerupPush.h"
#include "engine/scene/Task.h"

namespace engine {
class Rigidbody;
}

namespace korvan {

class IDestructible;
class IRepelReaction;

// An object the push powerup can throw: a pedestrian, a traffic vehicle or
// a loose prop. Once pushed it ignores further push volumes until it is
// switched off; after a second in flight a collision destroys it, and one
// that flies 200 units is removed.
class Repellable : public engine::Component, public IUngroundable {
public:
    static constexpr float DESPAWN_DISTANCE = 200.0f;
    static constexpr float TIME_TIL_DESTRUCTABLE = 1.0f;
    static constexpr const char* LAYER_REPEL = "PowerupRepel";
    static int repelLayer;

    IRepelReaction* reaction = nullptr;
    IDestructible* destructable = nullptr;
    engine::Rigidbody* rb = nullptr;
    bool explodeOnCollision = false;
    engine::Event<> onRepel;
    // The push may end (or be gone) first: held by handle.
    engine::Ref<PowerupPush> activePush;

    static void ResetStatics() { repelLayer = -1; }

    engine::Event<>& onUnground() override { return onRepel; }
    float upModifier() const;
    // One step of the active push on this object.
    void ApplyActivePush();
    void AddForce(const glm::vec3& force);
    engine::Task DestructionCheck(glm::vec3 startPosition);

    void Awake() override;
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnDisable() override;

private:
    bool destroyed_ = false;
    // Set by a push: the body was kinematic before it (a pooled prop gets
    // its still body back when it is switched off).
    bool restoreKinematic_ = false;
};

} // namespace korvan
