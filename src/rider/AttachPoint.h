#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class SphereCollider;
class Transform;
} // namespace engine

namespace korvan {

class KorvanAttachable;

// A point on the rider's body (a trigger sphere on the "KorvanAttach" layer)
// that draws in attachables of its own type: a hat point, a torso cover.
class AttachPoint : public engine::Component {
public:
    enum class AttachPointType : int32_t { Hat = 1, CoverTorso = 2 };

    engine::SphereCollider* sphereCollider = nullptr;
    float attractAngleCuttoff = 45.0f;
    float attachRadius = 0.1f;
    float snapRadius = 0.2f;
    float attractSmooth = 10.0f;
    float rotateSpeed = 15.0f;
    engine::Transform* fixedAttachPoint = nullptr;
    AttachPointType type = AttachPointType::Hat;
    std::vector<KorvanAttachable*> attachables;

    float angleLimit() const;
    bool hasAttachment() const { return !attachables.empty(); }

    // The player's rider body holds nothing on any point, and the types match.
    bool AllowAttach(const KorvanAttachable& attachable) const;
    void Attach(KorvanAttachable& attachable);
    void Detatch(KorvanAttachable& attachable, engine::Transform* newParent);
    void Despawn();

    void Awake() override;
};

} // namespace korvan
