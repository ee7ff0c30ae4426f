#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/base/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class BoxCollider;
class Rigidbody;
class Transform;
} // namespace engine

namespace korvan {

class PedestrianController;

// Something a pedestrian carries (a bag, a phone): dropped, as a loose body,
// when the pedestrian is startled, reacts or is knocked over; back in its
// hand when the pedestrian is put back.
class PedestrianAttachment : public engine::Component {
public:
    engine::Ref<PedestrianController> pedestrian;
    glm::vec3 homePosition{0.0f};
    glm::quat homeRotation{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Rigidbody* rBody = nullptr;
    engine::BoxCollider* boxCollider = nullptr;
    engine::Transform* homeParent = nullptr;
    bool bInit = false;
    bool bAttached = true;

    static void RegisterFields(engine::ComponentFields<PedestrianAttachment>& f)
    {
        f.Field("pedestrian", &PedestrianAttachment::pedestrian);
    }

    void Reset();
    void OnDetach(const glm::vec3& force, bool useForce);

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Setup();
    engine::EventToken resetToken_ = 0;
    engine::EventToken detachToken_ = 0;
};

} // namespace korvan
