#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/animation/AnimationClip.h"
#include "engine/base/Event.h"
#include "engine/base/LayerMask.h"
#include "engine/base/SeededRandom.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"
#include "rider/IPedestrian.h"
#include "world/IRepelReaction.h"
#include "world/IUngroundable.h"

namespace engine {
class Animator;
class CapsuleCollider;
class Collider;
class GameObject;
class Rigidbody;
class Spline;
class Transform;
struct AnimatorStateInfo;
} // namespace engine

namespace korvan {

class CrowdController;
class Head;
class Korvan;
class SkateController;
class WorldSection;

// A person placed in a course section as a prop, below a CrowdController:
// it walks up and down its crowd's path (or keeps its home spot), is
// shocked when the rider passes close in front of it, walks over to the
// crashed rider and reacts with concern or laughter, may turn on or chase
// the rider when hostile, and collapses into a ragdoll when something hits
// it. It switches itself off while it is far from the rider.
//
// Its template carries the animation controller (states "Walk" on layer 0
// and the reactions; the triggers and bools named below), a capsule body
// collider (a trigger volume) on a kinematic root body, rigid-body limbs
// below "Pelvis" and "MiddleSpine", a face on "MiddleSpine/Head" and a blob
// shadow "Shadow".
class PedestrianController : public engine::Component, public IUngroundable, public IPedestrian, public IRepelReaction {
public:
    enum class PedestrianState : int32_t {
        Invalid = -1,
        Load = 0,
        Pathing = 1,
        Investigating = 2,
        Crowding = 3,
        Shocked = 4,
        Concerned = 5,
        Laughing = 6,
        Attack = 7,
        Hit = 8,
        Chasing = 9,
    };

    // Clips a look may play in place of the controller's own walk, attack
    // and reactions (an entering clip and its loop). No look carries one:
    // the controller's clips serve every pedestrian.
    struct AnimationOverrides {
        struct Reaction {
            engine::AnimationClipRef enter;
            engine::AnimationClipRef loop;
        };
        std::vector<engine::AnimationClipRef> walk;
        std::vector<engine::AnimationClipRef> attack;
        std::vector<Reaction> aware;
        std::vector<Reaction> gawk;
    };

    static constexpr const char* ANIMATION_MIN_CROWD_DISTANCE = "MinCrowdDistance";
    static constexpr const char* ANIMATION_KORVAN_CRASHED = "Korvan Crashed";
    static constexpr const char* ANIMATION_FLAG_STATIONARY = "Stationary";
    static constexpr std::array<const char*, 3> ANIMATION_SHOCK = {"Shock 1", "Shock 2", "Shock 3"};
    static constexpr std::array<const char*, 3> ANIMATION_LAUGHING = {"Laughing 1", "Laughing 2", "Laughing 3"};
    static constexpr const char* ANIMATION_CONCERNED = "Concerned";
    static constexpr std::array<const char*, 3> ANIMATION_IDLE = {"Idle 1", "Idle 2", "Idle 3"};
    static constexpr const char* ANIMATION_RESET = "Reset";
    static constexpr const char* ANIMATION_STATE_WALK = "Walk";

    static constexpr float PEDESTRIAN_VIEW_ANGLE = -0.2f;
    static constexpr float WALKING_RAYCAST_DELAY = 0.05f;
    static constexpr float GROUNDING_CHECK_DELAY = 0.05f;
    static constexpr float MAX_BEHIND = 20.0f;
    static constexpr float MAX_AHEAD = 60.0f;
    static constexpr float TARGET_DISTANCE_STATIONARY_GO_HOME_SQR = 0.5625f;
    static constexpr float TARGET_DISTANCE_CHANGE_SQR = 2.25f;
    static constexpr float MAXIMUM_DISTANCE_CHECK = 10.0f;
    static constexpr float MAXIMUM_DISTANCE_CHECK_SQR = 100.0f;
    static constexpr float NEAR_MISS_DISTANCE_SQR = 225.0f;
    static constexpr float SEPARATION_RANGE = 1.75f;
    static constexpr float PATH_SIDE_OFFSET = 1.2f;
    static constexpr size_t STATE_STACK_CAPACITY = 5;
    static constexpr int spineCount = 3;

    // The layers whose bodies push a pedestrian away at 1.5 times the
    // player's speed (the hamster ball), and those of the player's own body
    // and board, whose hit takes the board's velocity.
    static int pushLayer;
    static int riderLayer;
    static int boardLayer;

    engine::Ref<WorldSection> section;
    PedestrianState state = PedestrianState::Invalid;
    std::vector<PedestrianState> stateStack;
    PedestrianState nextState = PedestrianState::Invalid;
    float stateChangeTime = 0.0f;
    engine::Ref<CrowdController> crowdController;
    engine::Rigidbody* middleSpine_RB = nullptr;
    engine::Rigidbody* pelvis_RB = nullptr;
    std::vector<engine::Rigidbody*> limbs;
    std::vector<engine::Collider*> limbCOLs;
    engine::LayerMask hazardLayers{0};
    engine::Event<> onHit;
    engine::Event<const glm::vec3&, bool> onDetachDetachables;
    engine::Event<> onReset;
    engine::Rigidbody* rb = nullptr;
    engine::Transform* xForm = nullptr;
    engine::CapsuleCollider* bodyCollider = nullptr;
    engine::Animator* animator = nullptr;
    engine::GameObject* shadowObject = nullptr;
    std::unique_ptr<engine::SeededRandom> rng;
    bool isHostile = false;
    bool isIndestructable = false;
    bool chaseTarget = false;
    bool requireLineOfSight = true;
    float attackRange = 3.0f;
    float attackDuration = 2.0f;
    float detectionRange = 15.0f;
    float turnSpeed = 200.0f;
    float crowdingMinRange = 10.0f;
    float crowdingCutoffRange = 65.0f;
    float crowdingMaxRange = 55.0f;
    Head* headFace = nullptr;
    bool canEmote = false;

    // Turning: the head bone, the chest bone and the own transform.
    std::array<engine::Transform*, 3> spine{};
    std::array<glm::quat, 3> spineRotation{};
    glm::quat targetRotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::array<float, 3> assistRate{1.0f, 0.75f, 0.4f};
    std::array<float, 3> blendRatio{1.0f, 0.8f, 0.4f};
    std::array<float, 3> speedRatio{1.0f, 0.8f, 0.6f};
    std::array<glm::quat, 3> rotations{};
    bool shouldBlendSpine = true;

    // Movement.
    engine::Ref<engine::Spline> splinePath;
    std::vector<glm::vec3> path;
    int pathCurrent = 0;
    float speed = 1.0f;
    float chaseSpeed = 3.0f;
    float speed_modifier = 1.0f;
    bool isInitPath = false;
    bool isPathForward = true;
    bool startForward = true;
    glm::vec3 targetPoint{0.0f};
    glm::vec3 heading{0.0f, 0.0f, 1.0f};
    bool lastRaycastForwardResult = false;
    float lastRaycastForwardTime = 0.0f;
    glm::vec3 homePosition{0.0f};
    glm::vec3 lastGroundingPoint{0.0f};
    glm::vec3 lastGroundingNormal{0.0f, 1.0f, 0.0f};
    glm::vec3 nextGroundingPoint{0.0f};
    glm::vec3 nextGroundingNormal{0.0f, 1.0f, 0.0f};
    bool isGrounded = false;
    float lastGroundingCheck = 0.0f;
    bool initialized = false;
    float spineBlendValue = 0.0f;
    float spineBlendValueVelocity = 0.0f;
    glm::vec3 originNode{0.0f};
    glm::vec3 destinationNode{0.0f};
    glm::vec3 origin_to_destination{0.0f, 0.0f, 1.0f};
    std::function<void()> onWalkToPositionComplete;

    static void RegisterFields(engine::ComponentFields<PedestrianController>& f)
    {
        f.Field("hazardLayers", &PedestrianController::hazardLayers);
        f.Field("isHostile", &PedestrianController::isHostile);
        f.Field("isIndestructable", &PedestrianController::isIndestructable);
        f.Field("chaseTarget", &PedestrianController::chaseTarget);
        f.Field("requireLineOfSight", &PedestrianController::requireLineOfSight);
        f.Field("detectionRange", &PedestrianController::detectionRange);
        f.Field("turnSpeed", &PedestrianController::turnSpeed);
        f.Field("speed", &PedestrianController::speed);
        f.Field("chaseSpeed", &PedestrianController::chaseSpeed);
        f.Field("shouldBlendSpine", &PedestrianController::shouldBlendSpine);
        f.Field("crowdingMinRange", &PedestrianController::crowdingMinRange);
        f.Field("crowdingCutoffRange", &PedestrianController::crowdingCutoffRange);
        f.Field("crowdingMaxRange", &PedestrianController::crowdingMaxRange);
    }

    static void ResetStatics();

    // IUngroundable, IPedestrian, IRepelReaction (the push knocks it down).
    engine::Event<>& onUnground() override { return onHit; }
    engine::Transform* head() const override;
    void Repelled() override;
    float repelUpModifier() const override { return 0.5f; }

    engine::Rigidbody* pelvis() const { return pelvis_RB; }
    bool isStationary() const { return path.empty() && !splinePath; }
    float stateTime() const;

    void ChangeState(PedestrianState s);
    void PushState(PedestrianState s);
    void PopState();
    void TryPopState();
    void Hit(const glm::vec3& force, bool useForce);
    void Collapse(const glm::vec3& force, bool useForce);
    void DisableCollision();
    void WalkToPosition(const glm::vec3& point, std::function<void()> onComplete);
    void SetPath(engine::Spline* spline);
    void ClearPath();
    void EvaluateIfActive();
    void TurnToTarget(const glm::vec3& point);
    void TurnToDirection(const glm::vec3& direction);
    // Turns towards a direction, kept clear of the crowd's other members.
    void Steer(glm::vec3 direction);
    void OnAnimationStateEnter(const engine::AnimatorStateInfo& info, int layerIndex);
    void OnAnimationStateExit(const engine::AnimatorStateInfo& info, int layerIndex);
    // The crash-set event of a board controller.
    void OnCrashSet(SkateController& controller, bool crashed);
    void Generate(const std::shared_ptr<engine::SeededRandom>& sectionRng);
    void TearDown();

    // The path helpers (world points of the crowd's path). A path whose
    // points all coincide has no length: its interpolated position is the
    // first point and its next node -1.
    static glm::vec3 ClosestPointOnLine(const glm::vec3& a, const glm::vec3& b, const glm::vec3& p);
    static glm::vec3 InterpolatedPathPosition(const std::vector<glm::vec3>& path, float tf);
    static int NextNodeForTF(const std::vector<glm::vec3>& path, float tf, bool forward);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    void Setup();
    void ApplyStateChanges();
    void SetFace(int face);
    void DropItems();
    void RandomAnimation(const std::array<const char*, 3>& triggers);
    void RandomCrashReaction();
    void NearMissTest(Korvan& korvan);
    void HostileTracking(Korvan& korvan, bool crashed);
    void Crowding(Korvan& korvan);
    void CrowdDecision(Korvan& korvan, bool crashed);
    bool ViewBlocked(const glm::vec3& origin, const glm::vec3& d) const;
    glm::vec3 CrowdOrigin() const;
    void SetAnimatorLimbs(bool ragdoll, const glm::vec3& velocity);

    // Movement (the second source file).
    void WalkPath();
    void InitPath();
    void EvaluateSegment();
    void KeepHome();
    void WalkToTarget();
    void Step();
    bool ObstacleAhead();
    void KeepToGround();
    void ProbeGround();
    void ShadowAndHeading(const glm::vec3& normal);
    void TurnBody();
    bool InWalkState() const;
    float CapsuleHeight() const;
    int RayMask() const;
    void StartIdle();
    int DrawInt(int count);

    engine::EventToken crashToken_ = 0;
    bool subscribed_ = false;
};

} // namespace korvan
