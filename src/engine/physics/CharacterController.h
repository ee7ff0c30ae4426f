#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class CharacterController;

// One contact found by CharacterController::Move.
struct ControllerColliderHit {
    CharacterController* controller = nullptr;
    Collider* collider = nullptr;
    // World point and surface normal (facing the controller) of the contact.
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    // Direction and length of the move being made when it was found.
    glm::vec3 moveDirection{0.0f};
    float moveLength = 0.0f;

    Rigidbody* rigidbody() const;
    GameObject* gameObject() const;
};

// Components on a character controller's object that want the contacts of
// its moves implement this; each Move calls it once per collider touched,
// after the move, in the order the contacts were met.
class ControllerColliderHitReceiver {
public:
    virtual ~ControllerColliderHitReceiver() = default;
    virtual void OnControllerColliderHit(const ControllerColliderHit& hit) = 0;
};

// A capsule moved by game code rather than by forces: Move sweeps the
// capsule through the world and slides it along whatever it meets, climbs
// steps up to `stepOffset` and treats slopes steeper than `slopeLimit` as
// walls. The capsule stands upright (world up) at `center` of its object;
// the object's rotation and scale do not turn or size it. Sweeps are
// continuous, so no speed carries it through a wall however thin.
//
// It blocks rigid bodies and touches triggers like a kinematic collider, and
// it is found by queries. It does not collide with triggers, with colliders
// of its own object, or where the layer matrix or an ignored pair says so.
class CharacterController : public Collider {
public:
    CharacterController() = default;

    // Moves by `motion` (world units); returns what was touched. Does
    // nothing (None) while the controller is not enabled on an active
    // object.
    CollisionFlags Move(const glm::vec3& motion);

    bool isGrounded() const { return HasFlag(collisionFlags_, CollisionFlags::Below); }
    CollisionFlags collisionFlags() const { return collisionFlags_; }
    // The last move's displacement over the frame time.
    glm::vec3 velocity() const { return velocity_; }

    glm::vec3 center() const { return center_; }
    void SetCenter(const glm::vec3& center);
    float radius() const { return radius_; }
    void SetRadius(float radius);
    // Tip to tip; never below twice the radius.
    float height() const { return height_; }
    void SetHeight(float height);
    // Steepest walkable ground, in degrees from level.
    float slopeLimit() const { return slopeLimit_; }
    void SetSlopeLimit(float degrees);
    // Highest ledge the controller climbs while moving sideways.
    float stepOffset() const { return stepOffset_; }
    void SetStepOffset(float offset);
    // Gap kept between the capsule and what it touches.
    float skinWidth() const { return skinWidth_; }
    void SetSkinWidth(float width);
    // Moves shorter than this are not made.
    float minMoveDistance() const { return minMoveDistance_; }
    void SetMinMoveDistance(float distance);
    // Pushes the capsule out of geometry it overlaps before each move.
    bool enableOverlapRecovery() const { return enableOverlapRecovery_; }
    void SetEnableOverlapRecovery(bool enable) { enableOverlapRecovery_ = enable; }

    // Capsule ends (centres of the end spheres) in world space.
    glm::vec3 bottomSphereCenter() const;
    glm::vec3 topSphereCenter() const;

    static void RegisterFields(ComponentFields<CharacterController>& f) {
        Collider::RegisterFields(f);
        f.Field("center", &CharacterController::center_);
        f.Field("radius", &CharacterController::radius_);
        f.Field("height", &CharacterController::height_);
        f.Field("slopeLimit", &CharacterController::slopeLimit_);
        f.Field("stepOffset", &CharacterController::stepOffset_);
        f.Field("skinWidth", &CharacterController::skinWidth_);
        f.Field("minMoveDistance", &CharacterController::minMoveDistance_);
        f.Field("enableOverlapRecovery", &CharacterController::enableOverlapRecovery_);
    }

protected:
    std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& scale) const override;
    glm::vec3 ShapeCenter() const override { return center_; }
    bool CanJoinBody() const override { return false; }
    bool IsCharacterController() const override { return true; }

private:
    friend class PhysicsWorld;

    glm::vec3 center_{0.0f};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    float slopeLimit_ = 45.0f;
    float stepOffset_ = 0.3f;
    float skinWidth_ = 0.02f;
    float minMoveDistance_ = 0.0f;
    bool enableOverlapRecovery_ = true;

    CollisionFlags collisionFlags_ = CollisionFlags::None;
    glm::vec3 velocity_{0.0f};
    bool inMove_ = false;
};

} // namespace engine
