/*
 * Takes the rider's body from riding to ragdoll and back. Awake finds the nodes and limbs,
 * OnEnable freezes the limbs the first time and listens for jumps and crashes, Crash throws the
 * body, Update watches for it to come to rest, and Reset puts it back under a parent. The twist
 * and roll timers are set by their Start methods and worked off in SpinStep at each physics step.
 * Costumes, effects and renderers are reached through static hooks.
 */
#include "rider/Rider.h"

#include <cmath>
#include <memory>
#include <string>

#include "core/AudioManager.h"
#include "core/Global.h"
#include "course/KorvanThemeInfo.h"
#include "engine/audio/AudioClip.h"
#include "engine/base/Log.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Random.h"
#include "engine/base/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/AttachPoint.h"
#include "rider/AudioZone.h"
#include "rider/Korvan.h"
#include "rider/KorvanAttachable.h"
#include "rider/PhysicsTools.h"
#include "rider/RiderBone.h"
#include "rider/RiderHead.h"
#include "rider/SkateController.h"

namespace korvan {

engine::Event<> Rider::onBecameRested;
engine::Hook<void(const std::string&, const glm::vec3&, const glm::quat&)> Rider::spawnFx;
engine::Hook<void(Rider&, int32_t)> Rider::activateCrashEffect;
engine::Hook<void(int32_t)> Rider::recordCrashEffect;
engine::Hook<void(Rider&, bool)> Rider::bindCrashEffectPickups;
engine::Hook<int32_t(Rider&)> Rider::loadSavedCostume;
engine::Hook<std::vector<engine::Component*>(engine::GameObject&)> Rider::collectRenderers;
engine::Hook<int32_t(Rider&, const std::vector<int32_t>&)> Rider::loadCostume;

namespace {

constexpr float PELVIS_MAX_ANGULAR_VELOCITY = 15.0f;

// A relative torque held so that the body's spin stays within its maximum
// angular velocity during the step: the physics clamps the spin only after
// the step, and the spin torques are large enough to tear the joints apart
// within one step otherwise.
void AddSpinTorque(engine::Rigidbody* rb, const glm::vec3& localTorque)
{
    const float dt = engine::Time::FixedDeltaTime();
    const glm::vec3 inertia = rb->inertiaTensor();
    // The prediction below divides by the inertia and the scaling by the step, so without usable
    // values the torque goes through unlimited.
    if (dt <= 0.0f || inertia.x <= 0.0f || inertia.y <= 0.0f || inertia.z <= 0.0f) {
        rb->AddRelativeTorque(localTorque);
        return;
    }
    const glm::quat rot = rb->rotation();
    // The torque is relative to the body, so the spin is brought into the body's frame before the
    // two are added.
    const glm::vec3 w = glm::inverse(rot) * rb->angularVelocity();
    glm::vec3 next = w + localTorque * dt / inertia;
    const float spin = glm::length(next);
    const float limit = rb->maxAngularVelocity();
    if (spin <= limit) {
        rb->AddRelativeTorque(localTorque);
        return;
    }
    // With inertia 2, a step of 0.02 s and a limit of 15, a torque of 1000 would take a spin of 10
    // to 20 about the same axis. The target is cut to 15 and the torque becomes (15 - 10) × 2 /
    // 0.02 = 500. A body already spinning past the limit is braked in the same way.
    next *= limit / spin;
    rb->AddRelativeTorque((next - w) * inertia / dt);
}

void PlaySound(SoundType type, bool attach, engine::Transform* at)
{
    if (AudioManager::instance)
        AudioManager::instance->PlaySoundEffect(type, true, attach, at);
}

} // namespace

engine::Rigidbody* Rider::BodyOf(engine::Transform* node) const
{
    return node ? node->gameObject()->GetComponent<engine::Rigidbody>() : nullptr;
}

bool Rider::isPlayer() const
{
    Korvan* run = Korvan::runKorvan.Invoke();
    return run && run->rider() == this;
}

bool Rider::allLimbsRested() const
{
    // Limbs are used without a null check because Awake stores only bodies it found. An empty list
    // counts as rested, and one limb that is too fast is enough to say no.
    for (engine::Rigidbody* limb : limbs) {
        const glm::vec3 v = limb->velocity();
        if (glm::dot(v, v) > maxRestedVelocitySqr)
            return false;
    }
    return true;
}

bool Rider::hasAttachment() const
{
    for (AttachPoint* point : attachPoints)
        if (point && point->hasAttachment())
            return true;
    return false;
}

void Rider::Awake()
{
    engine::Transform* xf = transform();
    pelvis = xf->Find("Pelvis");
    middleSpine = xf->Find("MiddleSpine");
    leftHand = xf->Find("MiddleSpine/UpperArmLeft/LowerArmLeft/HandLeft");
    rightHand = xf->Find("MiddleSpine/UpperArmRight/LowerArmRight/HandRight");
    // This limit holds until SpinStep sets its own for the twist or the roll.
    if (engine::Rigidbody* rb = BodyOf(pelvis))
        rb->SetMaxAngularVelocity(PELVIS_MAX_ANGULAR_VELOCITY);
    if (engine::Rigidbody* rb = BodyOf(middleSpine))
        rb->SetMaxAngularVelocity(PELVIS_MAX_ANGULAR_VELOCITY);

    // The body is built switched off: its points count even while it is.
    attachPoints = GetComponentsInChildren<AttachPoint>(true);
    // Depth-first through the hierarchy: recordings and crash effects index
    // limbs in this order.
    limbs.clear();
    // A bone without a rigid body is passed over and takes no index.
    for (RiderBone* bone : GetComponentsInChildren<RiderBone>(true))
        if (engine::Rigidbody* rb = bone->GetComponent<engine::Rigidbody>())
            limbs.push_back(rb);
    head = GetComponentInChildren<RiderHead>(true);
    ambientAudio = GetComponentInChildren<AudioZone>(true);
    headXForm = head ? head->transform() : nullptr;
    if (headXForm) {
        if (engine::Transform* s = headXForm->Find("Stars")) {
            stars = s->gameObject();
            stars->SetActive(false);
        }
    }
}

void Rider::OnEnable()
{
    // Done at the first enabling only: a repeat would freeze a body that is already thrown and
    // subscribe to jumps twice. The jump subscription therefore lasts until OnDestroy, while the
    // crash subscription is renewed at each enabling.
    if (!enabledOnce_) {
        enabledOnce_ = true;
        PhysicsTools::SetLimbState(limbs, true, glm::vec3(0.0f), false, false);
        Korvan* korvan = GetComponentInParent<Korvan>(true);
        SkateController* controller = korvan ? korvan->movement() : nullptr;
        if (controller) {
            jumpSource_ = controller;
            jumpToken_ = controller->onJump.Subscribe([this] { Movement_onJump(); });
        }
        // A rider with no Korvan above it is taken for a ghost, which keeps Update from acting on
        // its rest and BoneImpact from spawning effects.
        if (!korvan)
            bGhost = true;
    }
    // Only the own rider object's crashes: a ghost's crash makes the
    // player's body neither scream nor wince.
    crashToken_ = SkateController::SubscribeOwnCrash(
        jumpSource_.Get(), [this](SkateController&, glm::vec3, CrashType, engine::GameObject*) { Movement_onCrash(); });
}

void Rider::OnDisable()
{
    SkateController::onCrash.Unsubscribe(crashToken_);
    crashToken_ = 0;
    // Disabling stops the spins, as it stops a task.
    twistRemaining_ = 0.0f;
    rolling_ = false;
}

void Rider::OnDestroy()
{
    // The controller can be gone before the rider, and then there is nothing left to unsubscribe
    // from.
    if (SkateController* c = jumpSource_.Get())
        c->onJump.Unsubscribe(jumpToken_);
}

glm::vec3 Rider::EjectionVelocity(const glm::vec3& velocity, CrashType type) const
{
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    // A skid adds a push of 3 along world z and a fixed lift; a hydrant and a fall only damp the
    // speed. In the default case the lift grows with speed: with upBiasForce at 10, a speed of 20
    // adds 2 to it. That divisor must not be zero.
    switch (type) {
    case CrashType::Skid:
        return velocity + glm::vec3(0.0f, 0.0f, 1.0f) * 3.0f + up * WORLD_EJECT_FORCE;
    case CrashType::Hydrant:
        return velocity * 0.3f;
    case CrashType::Fall:
        return velocity * 0.5f;
    default:
        return velocity + up * (WORLD_EJECT_FORCE + glm::length(velocity) / upBiasForce);
    }
}

void Rider::Crash(const glm::vec3& velocity, CrashType crashType)
{
    // A crash during a flash would otherwise throw a body whose renderers are still switched off.
    Flash(false);
    // Stored before the ejection, because StartTwist and SpinStep read it to choose the spin.
    crashedBy = crashType;
    const glm::vec3 eject = EjectionVelocity(velocity, crashType);
    EjectRagdoll(eject);
    // The attachments get the same velocity as the limbs, so they set off together with the body.
    EjectAttachments(eject);
    if (crashEffect != CRASH_EFFECT_NONE) {
        activateCrashEffect.Invoke(*this, crashEffect);
        // The bomb boost records itself when its bomb is lit.
        if (crashEffect != CRASH_EFFECT_BOMB_BOOST)
            recordCrashEffect.Invoke(crashEffect);
    }
}

void Rider::EjectRagdoll(const glm::vec3& force)
{
    isEjected = true;
    if (head)
        head->SetMood(Head::FaceState::Shock);
    transform()->SetParent(nullptr, true);
    PhysicsTools::SetLimbState(limbs, false, force, true, true);
    // Comes after the limbs are freed, since torque does not turn a kinematic body.
    StartTwist();
}

void Rider::EnableRagdoll(bool isEnabled)
{
    // One flag sets everything: an enabled ragdoll is free, collides and is interpolated. Unlike
    // EjectRagdoll, this leaves the parent, isEjected and the spins as they are.
    PhysicsTools::SetLimbState(limbs, !isEnabled, glm::vec3(0.0f), isEnabled, isEnabled);
}

void Rider::EjectAttachments(const glm::vec3& velocity)
{
    for (KorvanAttachable* a : GetComponentsInChildren<KorvanAttachable>(false))
        a->Eject(velocity, -1.0f);
}

void Rider::Cleanup()
{
    for (AttachPoint* point : attachPoints)
        if (point)
            point->Despawn();
}

void Rider::Reset(engine::Transform* parent)
{
    transform()->SetParent(parent, false);
    // The limbs become kinematic before the body is placed, so the physics no longer moves them
    // against the new pose.
    PhysicsTools::SetLimbState(limbs, true, glm::vec3(0.0f), false, false);
    transform()->SetLocalPosition(glm::vec3(0.0f));
    transform()->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    transform()->SetLocalScale(glm::vec3(1.0f));
    isEjected = false;
    // With this cleared, the next time the body comes to rest counts as a change in Update.
    korvanAtRest = false;
    // Lets the first impact after a revive be heard at once, even if the delay from the last
    // scream is still running.
    nextImpactTime = 0.0f;
    // A roll-around still running from the last crash would spin the body
    // again as soon as it is thrown after the revive.
    rolling_ = false;
    twistRemaining_ = 0.0f;
    if (head) {
        head->SetMood(Head::FaceState::Shock);
        head->ClearEmote();
    }
    if (stars)
        stars->SetActive(false);
    starsShowing = false;
}

void Rider::LoadSkin()
{
    // Without a bound hook the current crash effect stays.
    if (loadSavedCostume)
        crashEffect = loadSavedCostume.Invoke(*this);
    bindCrashEffectPickups.Invoke(*this, true);
    // The current theme's crowd ambience (none without a theme or clip).
    if (ambientAudio) {
        const auto* theme = dynamic_cast<const KorvanThemeInfo*>(ThemeInfo::current());
        std::shared_ptr<const engine::AudioClip> clip;
        if (theme && !theme->ambientPedestrianAudio.empty()) {
            std::string error;
            clip = engine::AudioClip::Load(Global::ResourceRoot() + "/" + theme->ambientPedestrianAudio, &error);
            if (!clip)
                engine::Log::Warning("the rider's ambience: " + error);
        }
        // Called with an empty clip too, so the ambience of an earlier theme does not stay on when
        // this one has none or its file fails to load.
        ambientAudio->SetClip(std::move(clip));
    }
}

void Rider::Load(const std::vector<int32_t>& costumeParts)
{
    if (loadCostume)
        crashEffect = loadCostume.Invoke(*this, costumeParts);
}

void Rider::Flash(bool flash)
{
    // A repeated call with the same value does nothing; otherwise a second hiding would collect
    // renderers into a list that is still in use.
    if (flash == invulnerabilityFlash)
        return;
    if (flash) {
        for (engine::Component* renderer : collectRenderers.Invoke(*gameObject())) {
            renderer->SetEnabled(false);
            activeMeshRenderers.push_back(renderer);
        }
    } else {
        // Only renderers on the list made while hiding are switched on again.
        for (engine::Component* renderer : activeMeshRenderers)
            renderer->SetEnabled(true);
        activeMeshRenderers.clear();
    }
    invulnerabilityFlash = flash;
}

void Rider::DoDizzyStars()
{
    if (head)
        head->SetMood(Head::FaceState::Relief);
    if (stars) {
        stars->SetActive(true);
        stars->transform()->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    starsShowing = true;
}

void Rider::BoneImpact(const glm::vec3& position, float impact, const glm::vec3& normal)
{
    if (!isPlayer())
        return;
    const float now = engine::Time::GameTime();
    // One fall brings many contacts, so an accepted one blocks the next for MIN_IMPACT_TIME. An
    // impact below both thresholds still makes the face wince and uses up that interval, though it
    // plays no sound.
    if (now >= nextImpactTime) {
        nextImpactTime = now + MIN_IMPACT_TIME;
        if (head)
            head->SetEmote(Head::FaceState::Wince, WINCE_TIME);
        if (impact > HEAVY_IMPACT_THRESHOLD) {
            PlaySound(SoundType::PlayerHurtHeavy, false, headXForm);
            PlaySound(SoundType::HitFlesh, false, pelvis);
        } else if (impact > LIGHT_IMPACT_THRESHOLD) {
            PlaySound(SoundType::PlayerHurtLight, false, headXForm);
        }
    }
    // The effects have their own timer, so the pause after a scream does not hold them back. It
    // restarts even when the impact is too weak to spawn anything.
    if (now >= nextImpactDebrisTime) {
        nextImpactDebrisTime = now + MIN_IMPACT_DEBRIS_TIME;
        if (impact > HEAVY_IMPACT_THRESHOLD && !bGhost)
            spawnFx.Invoke(impactDebrisFx, position,
                           engine::Quaternion::FromToRotation(glm::vec3(0.0f, 1.0f, 0.0f), normal));
        // Not an else: an impact above both thresholds spawns the debris and this effect.
        if (impact > LIGHT_IMPACT_THRESHOLD && !bGhost)
            spawnFx.Invoke(impactFx, position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
}

void Rider::Movement_onCrash()
{
    if (!isPlayer())
        return;
    PlaySound(SoundType::PlayerScream, true, headXForm);
    if (head)
        head->SetEmote(Head::FaceState::Wince, WINCE_TIME);
    // Keeps BoneImpact from playing hurt sounds over the scream.
    nextImpactTime = engine::Time::GameTime() + MIN_SCREAM_TIME;
}

void Rider::Movement_onJump()
{
    if (!isPlayer() || !Korvan::Instance)
        return;
    PlaySound(SoundType::Jump, false, Korvan::Instance->transform());
}

void Rider::StartTwist()
{
    twistRemaining_ = TWIST_DURATION;
    // Drawn once per throw, so the twist keeps its direction until it ends.
    twistLeft_ = engine::Random::Value() < 0.5f;
    twistRightForce_ = flipForce;
    // A skidding body whose forward direction has a positive world x part flips the other way; in
    // other cases flipForce keeps its sign.
    if (crashedBy == CrashType::Skid && glm::dot(transform()->forward(), glm::vec3(1.0f, 0.0f, 0.0f)) > 0.0f)
        twistRightForce_ = -twistRightForce_;
    // A zero step gives the first push at once and takes nothing off the duration.
    SpinStep(0.0f);
}

void Rider::StartRollAround()
{
    rolling_ = true;
    // With no time left, SpinStep draws a duration and a direction straight away, so the direction
    // set below is replaced before it is used.
    rollTimeLeft_ = 0.0f;
    rollLeft_ = true;
    SpinStep(0.0f);
}

void Rider::SpinStep(float dt)
{
    engine::Rigidbody* spins[2] = {BodyOf(pelvis), BodyOf(middleSpine)};
    if (twistRemaining_ > 0.0f) {
        twistRemaining_ -= dt;
        // The step in which the time runs out gives no push. With 0.03 s left and steps of 0.02 s,
        // the first leaves 0.01 and pushes, the second ends below zero and does not.
        if (twistRemaining_ > 0.0f || dt == 0.0f) {
            for (engine::Rigidbody* rb : spins) {
                if (!rb)
                    continue;
                // Must be set before the torque, because AddSpinTorque reads it as the limit.
                rb->SetMaxAngularVelocity(SPIN_MAX_ANGULAR_VELOCITY);
                // A skid only flips the body about its local x axis; other crashes also twist it
                // about y.
                if (crashedBy != CrashType::Skid)
                    AddSpinTorque(rb, glm::vec3(0.0f, 1.0f, 0.0f) * twistForce * (twistLeft_ ? 1.0f : -1.0f));
                AddSpinTorque(rb, glm::vec3(1.0f, 0.0f, 0.0f) * twistRightForce_);
            }
        }
    }
    if (rolling_) {
        // The new direction is drawn independently and may equal the old one. The roll has no end
        // of its own: it runs until Reset or OnDisable.
        if (rollTimeLeft_ <= 0.0f) {
            rollTimeLeft_ = engine::Random::Range(MIN_ROLL_SWITCH_TIME, MAX_ROLL_SWITCH_TIME);
            rollLeft_ = engine::Random::Value() < 0.5f;
        }
        rollTimeLeft_ -= dt;
        for (engine::Rigidbody* rb : spins) {
            if (!rb)
                continue;
            rb->SetMaxAngularVelocity(SPIN_MAX_ANGULAR_VELOCITY);
            AddSpinTorque(rb, glm::vec3(0.0f, 1.0f, 0.0f) * rollForce * (rollLeft_ ? 1.0f : -1.0f));
        }
    }
}

void Rider::FixedUpdate()
{
    SpinStep(engine::Time::FixedDeltaTime());
}

void Rider::Update()
{
    // The stars hang under the head, so their world rotation is set again each frame to keep them
    // upright while it rolls.
    if (starsShowing && stars)
        stars->transform()->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (bGhost || !isEjected)
        return;
    const bool rested = allLimbsRested();
    // Acts only on the change from moving to rested, not on each frame at rest; a body that moves
    // again and settles triggers it anew. A listener to onBecameRested replaces the rolling and
    // the stars.
    if (rested && !korvanAtRest) {
        if (!onBecameRested.Empty()) {
            onBecameRested.Invoke();
        } else {
            StartRollAround();
            DoDizzyStars();
        }
    }
    korvanAtRest = rested;
}

} // namespace korvan
