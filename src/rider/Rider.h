#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "core/CrashType.h"
#include "engine/base/Event.h"
#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class GameObject;
class Rigidbody;
class Transform;
} // namespace engine

namespace korvan {

class AttachPoint;
class AudioZone;
class Korvan;
class RiderHead;
class SkateController;

// The rider's body: an animated character whose limbs are rigid bodies,
// kinematic while the rider skates and a free ragdoll after a crash. It
// throws the ragdoll by crash type, spins it for a moment, notices when it
// has come to rest (then rolls it around under dizzy stars, unless a crash
// effect listens for the rest), reacts to limb impacts with the wince face,
// hurt sounds and impact effects, and blinks during invulnerability.
class Rider : public engine::Component {
public:
    // Crash effect kinds as the costume data names them; -1 is none.
    static constexpr int32_t CRASH_EFFECT_NONE = -1;
    static constexpr int32_t CRASH_EFFECT_BOMB_BOOST = 3;

    static constexpr float WINCE_TIME = 0.2f;
    static constexpr float MIN_SCREAM_TIME = 0.3f;
    static constexpr float MIN_IMPACT_TIME = 0.15f;
    static constexpr float MIN_IMPACT_DEBRIS_TIME = 0.1f;
    static constexpr float MAX_IMPACT_TIME = 0.3f;
    static constexpr float LIGHT_IMPACT_THRESHOLD = 6.0f;
    static constexpr float HEAVY_IMPACT_THRESHOLD = 10.0f;
    static constexpr float TWIST_DURATION = 0.3f;
    static constexpr float SPIN_MAX_ANGULAR_VELOCITY = 30.0f;
    static constexpr float MIN_ROLL_SWITCH_TIME = 0.5f;
    static constexpr float MAX_ROLL_SWITCH_TIME = 3.0f;

    // Raised when an ejected body comes to rest, in place of the roll-around.
    static engine::Event<> onBecameRested;

    // Neighbours reached through hooks (installed by their owners; unset
    // hooks do nothing):
    // the particle effects manager: spawn the named effect, and record its
    // spawn into the replay.
    static engine::Hook<void(const std::string& fx, const glm::vec3& position, const glm::quat& rotation)> spawnFx;
    // the crash effects: activate the kind on this body; and the replay's
    // record of an activated crash effect.
    static engine::Hook<void(Rider&, int32_t crashEffect)> activateCrashEffect;
    static engine::Hook<void(int32_t crashEffect)> recordCrashEffect;
    // the pickup manager: a collected pickup whose type is "crasheffect"
    // hands its kind here (the rider registers PickedUpCrashEffect through it).
    static engine::Hook<void(Rider&, bool subscribe)> bindCrashEffectPickups;
    // the costume: the saved costume worn, or the given parts; returns the
    // costume's crash effect.
    static engine::Hook<int32_t(Rider&)> loadSavedCostume;
    static engine::Hook<int32_t(Rider&, const std::vector<int32_t>& parts)> loadCostume;
    // the renderers on active objects below the body (the render seam
    // installs it): hidden and shown again by the invulnerability flash.
    static engine::Hook<std::vector<engine::Component*>(engine::GameObject& body)> collectRenderers;

    float WORLD_EJECT_FORCE = 2.5f;
    float upBiasForce = 3.3f;
    std::string impactFx = "ImpactFx";
    std::string impactDebrisFx = "ImpactDebrisFx";
    std::vector<engine::Rigidbody*> limbs;
    engine::Transform* headXForm = nullptr;
    RiderHead* head = nullptr;
    // The crowd ambience around the rider (the first below the body).
    AudioZone* ambientAudio = nullptr;
    engine::GameObject* stars = nullptr;
    bool starsShowing = false;
    std::vector<AttachPoint*> attachPoints;
    float rollForce = 50000.0f;
    float flipForce = 500000.0f;
    float twistForce = 250000.0f;
    float maxRestedVelocitySqr = 8.0f;
    bool isEjected = false;
    float nextImpactTime = 0.0f;
    float nextImpactDebrisTime = 0.0f;
    bool korvanAtRest = false;
    engine::Transform* pelvis = nullptr;
    engine::Transform* leftHand = nullptr;
    engine::Transform* rightHand = nullptr;
    engine::Transform* middleSpine = nullptr;
    std::vector<engine::Component*> activeMeshRenderers;
    bool invulnerabilityFlash = false;
    bool bGhost = false;
    int32_t crashEffect = CRASH_EFFECT_NONE;
    CrashType crashedBy = CrashType::Landing;

    bool isPlayer() const;
    bool allLimbsRested() const;
    bool hasAttachment() const;
    // The twist or roll-around spin is running.
    bool isTwisting() const { return twistRemaining_ > 0.0f; }
    bool isRollingAround() const { return rolling_; }

    // The ejection velocity of a crash at `velocity` of `type`.
    glm::vec3 EjectionVelocity(const glm::vec3& velocity, CrashType type) const;
    void Crash(const glm::vec3& velocity, CrashType crashType);
    void EjectRagdoll(const glm::vec3& force);
    void EnableRagdoll(bool isEnabled);
    void EjectAttachments(const glm::vec3& velocity);
    void Cleanup();
    void Reset(engine::Transform* parent);
    void LoadSkin();
    void Load(const std::vector<int32_t>& costumeParts);
    void Flash(bool flash);
    void DoDizzyStars();
    void BoneImpact(const glm::vec3& position, float impact, const glm::vec3& normal);
    void PickedUpCrashEffect(int32_t activeType) { crashEffect = activeType; }

    // One step of the spins (the fixed step runs it).
    void SpinStep(float dt);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void FixedUpdate() override;

private:
    void Movement_onCrash();
    void Movement_onJump();
    void StartTwist();
    void StartRollAround();
    engine::Rigidbody* BodyOf(engine::Transform* node) const;

    engine::EventToken crashToken_ = 0;
    engine::EventToken jumpToken_ = 0;
    engine::Ref<SkateController> jumpSource_;
    bool enabledOnce_ = false;
    // Twist spin.
    float twistRemaining_ = 0.0f;
    bool twistLeft_ = false;
    float twistRightForce_ = 0.0f;
    // Roll-around spin.
    bool rolling_ = false;
    float rollTimeLeft_ = 0.0f;
    bool rollLeft_ = true;
};

} // namespace korvan
