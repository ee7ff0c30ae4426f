#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "core/CrashType.h"
#include "engine/base/Event.h"
#include "engine/base/Hook.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "rider/IGrindRail.h"
#include "rider/ITrickController.h"
#include "rider/KorvanTrick.h"
#include "rider/RiderAnimation.h"
#include "rider/SkateMovementData.h"

namespace engine {
class AnimationClip;
class Animator;
class GameObject;
class Rigidbody;
class Spline;
class Transform;
} // namespace engine

namespace korvan {

class IFollowCamera;
class IKController;
class ISkateBoard;
class ISkateRider;

// The board controller: the component on the rider object that moves the
// rider and the board through the course. It is kinematic: it keeps its own
// velocity, turns and places the rider object itself, casts rays and a
// capsule against the world, and hands the displacement to the character
// collider only so that contacts are resolved. Its own loop, run from the
// frame update, steps it in substeps of time scale × 1/60 s of game time
// (1/60 s of real time each, so about 60 a second at any time scale).
//
// A controller whose board carries the ghost flag is a playback controller:
// it runs the same steps, but leaves the rider object's pose to the replay
// (no ground snap, translation, collider move or ordinary turning) and
// never reads the input manager; the replay writes its steering, jump input
// and crashed flag.
//
// The steps live in several sources: the loop and the switches here, the
// ground contact in SkateControllerGround.cpp, steering and speed in
// SkateControllerMotion.cpp, jumps and air tricks in SkateControllerJump.cpp,
// rails, skids, hits and the crash in SkateControllerGrind.cpp and
// SkateControllerHits.cpp, the animation drive in SkateControllerAnimation.cpp.
class SkateController : public engine::Component, public engine::ControllerColliderHitReceiver {
public:
    using CrashType = korvan::CrashType;

    // Trick ids per rail type and approach side (set on the template object).
    struct GrindTricks {
        KorvanTrick straight = KorvanTrick::None;
        KorvanTrick railLeft = KorvanTrick::None;
        KorvanTrick railRight = KorvanTrick::None;
        KorvanTrick edgeLeftFront = KorvanTrick::None;
        KorvanTrick edgeLeftRear = KorvanTrick::None;
        KorvanTrick edgeRightFront = KorvanTrick::None;
        KorvanTrick edgeRightRear = KorvanTrick::None;
    };

    // The rail being or last ridden.
    struct GrindState {
        IGrindRail* activeGrind = nullptr;
        engine::Spline* path = nullptr;
        float mountTime = 0.0f;    // 0 = never
        float dismountTime = 0.0f; // 0 while riding
        float tf = 0.0f;
        float distance = 0.0f;
        glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 position{0.0f};

        bool isGrinding() const { return mountTime > 0.0f && dismountTime == 0.0f; }
        bool hasDismounted() const { return dismountTime > 0.0f; }
    };

    // Animation parameter ids (hashes of "Lean", "Jump", "Speed").
    static constexpr int32_t LEAN = 1752573931;
    static constexpr int32_t JUMP = 125937960;
    static constexpr int32_t SPEED = -823668238;
    static constexpr const char* RESET = "Reset";
    static constexpr const char* LAND = "Land";
    static constexpr const char* LANDSOFT = "LandSoft";
    static constexpr const char* AIR = "Air";
    static constexpr const char* UNGROUND = "Unground";
    static constexpr const char* COVER_FACE = "CoverFace";
    static constexpr float KORVAN_PHYSICS_TIMESTEP = 1.0f / 60.0f;
    static constexpr float ANIM_LEAN_TIME = 0.5f;
    static constexpr float CRASH_VELOCITY_SCALE = 0.75f;
    static constexpr float CROUCH_STRENGTH = 10.0f;
    static constexpr float SKID_DURATION = 0.3f;
    static constexpr float SKID_ROTATE_SPEED = 75.0f;
    static constexpr float SKID_SECTION_FORWARD_BIAS = 0.75f;
    static constexpr float SECTION_SPEED_CHANGE_SMOOTHING = 1.0f;
    static constexpr float SECTION_OVERSPEED_SLOPE_CHANGE_SMOOTHING = 3.0f;
    static constexpr int LEFT_LEG_IK = 0;
    static constexpr int RIGHT_LEG_ID = 1;
    // Look-ahead of the hit scan.
    static constexpr float HIT_SCAN_TIME = 1.0f / 30.0f;
    // Most substeps one frame may run; a longer backlog (a frame held up by
    // loading, a debugger) is dropped rather than run in a burst.
    static constexpr int MAX_SUBSTEPS_PER_FRAME = 10;
    // Truck height reported by a ground ray that hit nothing.
    static constexpr float NO_GROUND_DISTANCE = 2147483648.0f;

    // ---- static events and hooks ----
    // A controller crashed: the controller, its velocity after the crash
    // scaling, the crash type, the object hit or nullptr.
    static engine::Event<SkateController&, glm::vec3, CrashType, engine::GameObject*> onCrash;
    // The crashed flag was written through SetCrashed.
    static engine::Event<SkateController&, bool> onCrashSet;
    // The run's player rider (the run state machine installs it); unset:
    // each controller's own rider object.
    static engine::Hook<ISkateRider*()> runPlayerRider;
    // The scene's follow camera, or nullptr (the camera installs it).
    static engine::Hook<IFollowCamera*()> followCamera;
    // The replay's grounded notice (the replay controller installs it).
    static engine::Hook<void(SkateController&, bool grounded)> notifyGrounded;
    // The current theme's air tricks, in cycle order (the themes install it).
    static engine::Hook<std::span<const int32_t>()> currentAirTricks;
    // The action camera's crash object becomes this node (the action camera
    // installs it).
    static engine::Hook<void(engine::Transform*)> setCrashObject;

    // onCrash for one controller only: the listener hears the crashes of
    // `own` and of no other controller (so a ghost's crash never reaches
    // the player's rider). Unsubscribe the token from onCrash.
    static engine::EventToken SubscribeOwnCrash(
        const SkateController* own, std::function<void(SkateController&, glm::vec3, CrashType, engine::GameObject*)> listener);

    // ---- instance events ----
    engine::Event<bool> onMovement;
    engine::Event<> onSkidOut;
    engine::Event<bool> onGrind;
    engine::Event<bool, glm::vec3> onGrounded;
    engine::Event<> onJump;

    // ---- fields ----
    glm::vec3 defaultCharacterPosition{0.0f};
    float defaultCharacterHeight = 0.0f;
    ISkateRider* korvan = nullptr;
    ITrickController* tricks = nullptr;
    engine::Transform* xForm = nullptr;
    engine::CharacterController* characterController = nullptr;
    engine::Animator* animator = nullptr;
    engine::Transform* korvanXf = nullptr;
    engine::Transform* riderXf = nullptr;
    float airSmoothing = 0.75f;
    float airVelocity = 0.0f;
    float airTravel = 0.0f;
    int32_t airTrickIter = -1;
    GrindTricks grindTricks;
    int32_t skidDirection = 1;
    float skidStartTime = -1.0f;
    engine::Transform* boardRoot = nullptr;
    float boardRoll = 0.0f;
    ISkateBoard* board = nullptr;
    std::shared_ptr<const SkateMovementData> config;
    // Where the template object names its tuning asset (a resource path);
    // empty: the shipped asset. Read when the controller wakes without one.
    std::string configPath;
    float rotVel = 0.0f;
    bool enableHazards = true;
    bool isShielded = false;
    const void* directionAssistContext = nullptr;
    std::optional<glm::vec3> directionAssist;
    float directionAssistStrength = 1.0f;
    glm::vec3 velocity{0.0f};
    float currentLeanAngle = 0.0f;
    float crouch = 0.0f;
    float crouchVel = 0.0f;
    float twist = 0.0f;
    float twistVel = 0.0f;
    bool _bJumpingInput = false;
    float animLean = 0.0f;
    float animLeanVel = 0.0f;
    float boardLeanRoll = 0.0f;
    std::vector<IKController*> ikControllers;
    float sectionForwardOffset = 0.0f;
    float leanInput = 0.0f;
    float jumpPressStart = -1.0f;
    float jumpStart = -1.0f;
    float jumpEnd = -1.0f;
    float lastGroundTime = -1.0f;
    float lastUngroundTime = -1.0f;
    glm::vec3 groundNormal{0.0f, 1.0f, 0.0f};
    glm::vec3 ungroundSurfaceNormal{0.0f, 1.0f, 0.0f};
    float rawTurnInput = 0.0f;
    bool coverFace = false;
    float groundDistance = 0.0f;
    GrindState grind;
    bool generateDebugNodes = false;
    int pedestrianMask = 0;
    int vehicleMask = 0;
    int debrisMask = 0;
    int environmentMask = 0;
    int hazardMask = 0;
    bool isGodMode = false;
    float raycastOffset = 1.0f;
    float timeAcc = 0.0f;
    std::array<engine::RaycastHit, 10> scanResults{};

    // ---- properties ----
    KorvanTrick airTrick() const { return airTrick_; }
    bool enableMovement() const { return enableMovement_; }
    glm::vec3 sectionForward() const { return sectionForward_; }
    float leanFactor() const { return leanFactor_; }
    void SetLeanFactor(float value) { leanFactor_ = value; }
    float groundSpeed() const { return groundSpeed_; }
    float maxOverspeed() const { return maxOverspeed_; }
    float overspeedSlope() const { return overspeedSlope_; }
    bool isSkiddingOut() const { return isSkiddingOut_; }
    bool isCrashed() const { return isCrashed_; }
    bool isGrounded() const { return isGrounded_; }
    float fallDirection() const { return fallDirection_; }

    float forwardSpeed() const;
    float boardSlope() const;
    bool isJumpUp() const { return velocity.y > 0.0f; }
    float GetSpeedFactor() const;
    float GetOverspeedFactor() const;
    bool isGrinding() const { return grind.isGrinding(); }
    bool isHoldingAirTrick() const;
    bool bGhost() const;
    bool bJumpingInput() const;
    void SetJumpingInput(bool value) { _bJumpingInput = value; }

    // ---- switches ----
    void EnableMovement(bool enable);
    void EnableAnimation(bool enable);
    void EnableShield(bool enable) { isShielded = enable; }
    void EnableHazards(bool enable) { enableHazards = enable; }

    // ---- life cycle ----
    // The board skin is not consulted.
    void Load(const void* boardSkin = nullptr);
    void Reset();

    // One frame of the substep loop: frameTime game seconds at timeScale
    // (Update passes the engine's scaled frame time and time scale).
    void StepFrame(float frameTime, float timeScale);
    // One physics substep of h game seconds.
    void PhysicsUpdate(float h);

    // ---- ground contact ----
    void CheckGround(float h);
    void SnapToGround(float h);
    void Ground() { SnapToGround(-1.0f); }
    void SnapToGroundImmediate() { SnapToGround(-1.0f); }
    void Ground(const glm::vec3& normal, float h);
    void SetGrounded(bool grounded, const glm::vec3& force);
    void Unground();
    bool isSkatableSlope(const glm::vec3& normal) const;

    // ---- steering, speed and motion ----
    void ProcessInput(float h);
    void UpdateSectionSpeeds(float h);
    void Rotate(float h);
    void UpdateDirectionAssist(float h);
    void Translate(float h);
    void UpdateVelocity(float h);
    void SetDirectionAssist(const glm::vec3& direction, const void* context, float strength = 1.0f);
    void ClearDirectionAssist(const void* context);
    bool canSetDirectionAssist(const void* context) const;
    bool isDirectionAssistContext(const void* context) const;

    // ---- jump and air tricks ----
    void CheckJump();
    void Jump();
    void NewAirTrick();
    void AddTricksToRunStats(const ITrickController::PerformedTrick& trick);

    // ---- grind, skid, hits and crash ----
    void Grind(IGrindRail& rail, IGrindRail::ApproachDirection approach) { BeginGrindMode(rail, approach); }
    void BeginGrindMode(IGrindRail& rail, IGrindRail::ApproachDirection approach);
    bool AllowGrind(const engine::Spline* spline) const;
    void EndGrindMode();
    void DismountGrind();
    void CompleteGrind();
    void CheckKorvanLimits();
    void HitScan(float t);
    void ProcessHit(const glm::vec3& point, const glm::vec3& normal, engine::Rigidbody* attachedRigidbody,
                    engine::GameObject* collisionObject, engine::Collider* colliderObject);
    void Crash(CrashType type, engine::GameObject* entity = nullptr);
    void SetCrashed(bool value);

    // ---- animation drive ----
    void UpdateAnimation(float h);
    void UpdateColliderSize();
    void ClearCrouch();
    // The bool parameter of the flag (nothing for None).
    void SetAnimation(RiderAnimation animation, bool isEnabled);
    // The clip played for the rider animation's clip `name` (the animator's
    // controller is wrapped once in an override controller); nothing
    // without a clip.
    void SetAnimationClip(const std::string& name, std::shared_ptr<const engine::AnimationClip> clip);
    void SetIKTargets(engine::Transform* leftFootAnchor, engine::Transform* rightFootAnchor);
    // With generateDebugNodes: a marker "Skate Node" of the board's pose.
    void DrawDebug();

    // ---- engine hooks ----
    static void RegisterFields(engine::ComponentFields<SkateController>& f);
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnControllerColliderHit(const engine::ControllerColliderHit& hit) override;

private:
    // One truck's ground ray.
    struct TruckProbe {
        bool hit = false;
        engine::RaycastHit info;
        float distance = NO_GROUND_DISTANCE; // truck height above the ground
        bool near = false;
    };

    float Now() const;
    bool InMask(int mask, const engine::GameObject* go) const;
    void ProbeTrucks(TruckProbe& front, TruckProbe& rear) const;
    TruckProbe ProbeTruck(float truckOffset) const;
    void GrindTrack();
    void GrindTranslate(float h);
    void GrindVelocity(float h);
    void SetBoardRoll(float roll);
    const SkateMovementData& cfg() const { return *config; }

    KorvanTrick airTrick_ = KorvanTrick::None;
    bool enableMovement_ = false;
    glm::vec3 sectionForward_{0.0f, 0.0f, 1.0f};
    float leanFactor_ = 0.0f;
    float groundSpeed_ = -1.0f;
    float maxOverspeed_ = -1.0f;
    float overspeedSlope_ = -1.0f;
    bool isSkiddingOut_ = false;
    bool isCrashed_ = false;
    bool isGrounded_ = true;
    float fallDirection_ = 0.0f;
    engine::EventToken trickEndToken_ = 0;
    // The board's node below boardRoot (its height shortens the collider).
    engine::Transform* boardXf_ = nullptr;
};

} // namespace korvan
