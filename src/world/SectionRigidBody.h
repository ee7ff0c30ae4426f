#pragma once

#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/base/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Task.h"
#include "ui/IUngroundable.h"

namespace engine {
class GameObject;
class Rigidbody;
} // namespace engine

namespace korvan {

// A loose physics prop of a section (a bin, a cone, a crate): it puts its
// pose and motion back when its section is recycled, wakes up on its first
// real collision (static scenery does not count), notices when it has
// tipped over and hides its attached decorations when it is knocked about.
class SectionRigidBody : public engine::Component, public IUngroundable {
public:
    static constexpr float TIP_POINT = 0.9f;
    // The layers of static scenery, whose touch never wakes a body.
    static int staticEnvironment;

    engine::Rigidbody* rb = nullptr;
    glm::vec3 startPosition{0.0f};
    glm::quat startRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool startKinematic = false;
    glm::vec3 startUp{0.0f, 1.0f, 0.0f};
    glm::vec3 startVelocity{0.0f};
    glm::vec3 startAngularVelocity{0.0f};
    bool hasCollided = false;
    bool nonKinematicOnCollision = false;
    bool isMobile = false;
    bool hasTippedOver = false;
    engine::Event<> OnKinmaticCollision;
    engine::Event<> OnTipOver;
    std::vector<engine::Ref<engine::GameObject>> disableOnTip;

    static void RegisterFields(engine::ComponentFields<SectionRigidBody>& f)
    {
        f.Field("nonKinematicOnCollision", &SectionRigidBody::nonKinematicOnCollision);
        f.Field("isMobile", &SectionRigidBody::isMobile);
        f.Field("disableOnTip", &SectionRigidBody::disableOnTip);
    }

    static void ResetStatics();

    engine::Event<>& onUnground() override { return OnTipOver; }

    // A collision with an object on `layer` (the contact form of the hook).
    void Collided(int layer);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

private:
    engine::Task TipWatch();
    engine::Task RestWatch();
};

} // namespace korvan
