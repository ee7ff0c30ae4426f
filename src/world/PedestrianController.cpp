/*
 * Runs a street pedestrian as a state machine driven by Update, crash events and trigger contacts.
 * ChangeState goes through ApplyStateChanges, which does the entry work of the new state, such as
 * the face, animation triggers and dropped items. Enabling hooks the pedestrian to its section;
 * the section's generate event seeds its random stream, hands it the crowd's path and lifts it out
 * of the hierarchy, and teardown returns it to the prop pool. Load waits for the path, Pathing
 * walks it, and a crash leads to Crowding and then a reaction. Collapse swaps animation for
 * ragdoll, and a later Load swaps back.
 */
#include "world/PedestrianController.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/AudioManager.h"
#include "core/Layers.h"
#include "core/SessionTally.h"
#include "course/WorldBuilder.h"
#include "course/WorldSection.h"
#include "core/ObjectPool.h"
#include "engine/animation/Animator.h"
#include "engine/base/SeededRandom.h"
#include "engine/base/Time.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Spline.h"
#include "engine/scene/Transform.h"
#include "rider/Head.h"
#include "rider/Korvan.h"
#include "rider/PhysicsTools.h"
#include "rider/Rider.h"
#include "rider/SkateController.h"
#include "world/CrowdController.h"
#include "world/PathWalker.h"
#include "world/PedestrianAttachment.h"
#include "world/Repellable.h"
#include "world/Resizable.h"

namespace korvan {

int PedestrianController::pushLayer = Layers::HAMSTER_BALL;
int PedestrianController::riderLayer = Layers::RIDER;
int PedestrianController::boardLayer = Layers::BOARD;

namespace {

using State = PedestrianController::PedestrianState;

void CollectBodies(engine::Transform* root, std::vector<engine::Rigidbody*>& bodies,
                   std::vector<engine::Collider*>& colliders)
{
    if (!root)
        return;
    for (auto* b : root->gameObject()->GetComponentsInChildren<engine::Rigidbody>(true))
        bodies.push_back(b);
    for (auto* c : root->gameObject()->GetComponentsInChildren<engine::Collider>(true))
        colliders.push_back(c);
}

// Asks runKorvan when no Instance is set. The result can still be null, so callers check it.
Korvan* Player()
{
    if (Korvan* k = Korvan::Instance)
        return k;
    return Korvan::runKorvan.Invoke();
}

engine::Transform* PelvisOf(Korvan& k)
{
    if (Rider* r = k.rider(); r && r->pelvis)
        return r->pelvis;
    return k.transform();
}

bool Crashed(Korvan& k) { return k.movement() && k.movement()->isCrashed(); }

} // namespace

void PedestrianController::ResetStatics()
{
    pushLayer = Layers::HAMSTER_BALL;
    riderLayer = Layers::RIDER;
    boardLayer = Layers::BOARD;
}

engine::Transform* PedestrianController::head() const
{
    return headFace ? headFace->transform() : (spine[0] ? spine[0] : nullptr);
}

// With zero force and useForce false the limbs go limp without a starting speed; the throw comes
// from the Repellable, whose body Setup points at the pelvis.
void PedestrianController::Repelled() { Hit(glm::vec3(0.0f), false); }

float PedestrianController::stateTime() const { return engine::Time::GameTime() - stateChangeTime; }

void PedestrianController::Awake() { Setup(); }

void PedestrianController::Setup()
{
    // Both Awake and OnEnable call this; the guard keeps a re-enable from gathering the limbs
    // again or adding a second shrink handler.
    if (initialized)
        return;
    initialized = true;
    xForm = transform();
    rb = GetComponent<engine::Rigidbody>();
    bodyCollider = GetComponent<engine::CapsuleCollider>();
    if (engine::Transform* s = xForm->Find("Shadow"))
        shadowObject = s->gameObject();
    engine::Transform* pelvisT = xForm->Find("Pelvis");
    engine::Transform* spineT = xForm->Find("MiddleSpine");
    pelvis_RB = pelvisT ? pelvisT->gameObject()->GetComponent<engine::Rigidbody>() : nullptr;
    middleSpine_RB = spineT ? spineT->gameObject()->GetComponent<engine::Rigidbody>() : nullptr;
    limbs.clear();
    limbCOLs.clear();
    CollectBodies(pelvisT, limbs, limbCOLs);
    CollectBodies(spineT, limbs, limbCOLs);
    animator = GetComponent<engine::Animator>();
    engine::Transform* headT = xForm->Find("MiddleSpine/Head");
    headFace = headT ? headT->gameObject()->GetComponent<Head>() : nullptr;
    canEmote = headFace != nullptr;
    // The order is relied on elsewhere: head() reads index 0 as the head and EvaluateIfActive
    // reads index 1 as the chest. A missing bone stays null, and its stored rotation is taken from
    // the body.
    spine = {headT, spineT, xForm};
    for (int i = 0; i < spineCount; ++i)
        spineRotation[i] = rotations[i] = spine[i] ? spine[i]->rotation() : xForm->rotation();
    targetRotation = xForm->rotation();
    if (animator)
        animator->SetEnabled(false);
    lastRaycastForwardTime = 0.0f;
    stateStack.reserve(STATE_STACK_CAPACITY);
    // The push throws the ragdoll by its pelvis; the shrink takes it out of
    // every collision.
    if (auto* repel = GetComponent<Repellable>())
        repel->rb = pelvis_RB;
    if (auto* resize = GetComponent<Resizable>()) {
        resize->pelvis = pelvis_RB;
        engine::Ref<PedestrianController> self(this);
        resize->onShrinkStarted.Subscribe([self] {
            if (PedestrianController* p = self.Get())
                p->DisableCollision();
        });
    }
}

void PedestrianController::OnEnable()
{
    // This handler captures a raw this, unlike the Ref handlers below, so OnDisable has to remove
    // it; subscribed_ keeps it from being added twice.
    if (!subscribed_) {
        crashToken_ = SkateController::onCrashSet.Subscribe(
            [this](SkateController& c, bool crashed) { OnCrashSet(c, crashed); });
        subscribed_ = true;
    }
    Setup();
    // Generate unparents the pedestrian, so a re-enable cannot count on finding the section by a
    // parent search. The kept reference marks it as already hooked up, and only the state starts
    // over.
    if (section) {
        ChangeState(State::Load);
        return;
    }
    WorldSection* s = GetComponentInParent<WorldSection>();
    if (!s)
        return;
    section = engine::Ref<WorldSection>(s);
    engine::Ref<PedestrianController> self(this);
    s->OnTearDown([self] {
        if (PedestrianController* p = self.Get())
            p->TearDown();
    });
    s->OnGenerate([self](const std::shared_ptr<engine::SeededRandom>& g) {
        if (PedestrianController* p = self.Get())
            p->Generate(g);
    });
}

void PedestrianController::OnDisable()
{
    if (subscribed_) {
        SkateController::onCrashSet.Unsubscribe(crashToken_);
        subscribed_ = false;
        crashToken_ = 0;
    }
    state = State::Load;
    xForm->SetLocalScale(glm::vec3(1.0f));
    onReset.Invoke();
}

void PedestrianController::Generate(const std::shared_ptr<engine::SeededRandom>& sectionRng)
{
    if (!gameObject()->activeInHierarchy() || !sectionRng)
        return;
    // A single draw from the section's generator seeds a private stream, so later draws here do
    // not shift what others receive from the section's.
    rng = std::make_unique<engine::SeededRandom>(sectionRng->Next());
    // The crowd, the PathWalker and the parent rotation must all be read before SetParent(nullptr)
    // below, since each is found through the parent.
    CrowdController* crowd = GetComponentInParent<CrowdController>();
    if (crowd) {
        crowdController = engine::Ref<CrowdController>(crowd);
        crowd->Register(*this);
        splinePath = crowd->path;
        isInitPath = false;
        if (crowd->randomiseDirection)
            startForward = rng->Next(0, 2) == 0;
    }
    if (!splinePath)
        homePosition = xForm->position();
    ChangeState(State::Load);
    if (engine::Transform* parent = xForm->parent()) {
        if (auto* walker = parent->gameObject()->GetComponent<PathWalker>())
            walker->SetEnabled(false);
    }
    const glm::quat parentRotation = xForm->parent() ? xForm->parent()->rotation() : xForm->rotation();
    xForm->SetParent(nullptr, true);
    // Into the scene of the prop pool it goes back to: the pooled sections
    // live in a scene kept across loads, the run's pedestrians with the run.
    if (WorldBuilder::instance && WorldBuilder::instance->propsPool)
        if (engine::Scene* scene = WorldBuilder::instance->propsPool->gameObject()->scene())
            engine::SceneManager::MoveGameObjectToScene(gameObject(), *scene);
    xForm->SetRotation(parentRotation);
    targetRotation = parentRotation;
    for (int i = 0; i < spineCount; ++i)
        spineRotation[i] = spine[i] ? spine[i]->rotation() : parentRotation;
    SessionTally::Add("pedestrians");
}

void PedestrianController::TearDown()
{
    // DisableCollision may have switched these off when a shrink started; the object is reused
    // from the pool, so they are restored before its release.
    if (rb)
        rb->SetDetectCollisions(true);
    if (bodyCollider)
        bodyCollider->SetEnabled(true);
    section.Reset();
    crowdController.Reset();
    isInitPath = false;
    pathCurrent = 0;
    splinePath.Reset();
    path.clear();
    if (WorldBuilder::instance && WorldBuilder::instance->propsPool)
        WorldBuilder::instance->propsPool->ReleaseObject(gameObject());
    else
        gameObject()->SetActive(false);
}

// ---- states ----

void PedestrianController::ChangeState(PedestrianState s)
{
    // Entering the current state again is allowed and repeats its entry work, so a caller that
    // runs each frame must compare first, as HostileTracking does.
    nextState = s;
    ApplyStateChanges();
}

void PedestrianController::PushState(PedestrianState s)
{
    // The stack is bounded: the oldest entry gives way.
    if (stateStack.size() >= STATE_STACK_CAPACITY)
        stateStack.erase(stateStack.begin());
    stateStack.push_back(state);
    ChangeState(s);
}

void PedestrianController::PopState()
{
    if (stateStack.empty())
        return;
    // Taken and removed before the change, because entering Load clears the stack.
    const PedestrianState s = stateStack.back();
    stateStack.pop_back();
    ChangeState(s);
}

void PedestrianController::TryPopState()
{
    if (!stateStack.empty())
        PopState();
}

void PedestrianController::SetFace(int face)
{
    if (canEmote && headFace)
        headFace->SetFace(static_cast<Head::FaceState>(face));
}

void PedestrianController::DropItems() { onDetachDetachables.Invoke(glm::vec3(0.0f, 5.0f, 0.0f), false); }

// The bound is exclusive: DrawInt(3) gives 0, 1 or 2. Without a generator from Generate, a stream
// seeded with 0 is made, so the draws follow a fixed sequence.
int PedestrianController::DrawInt(int count)
{
    if (!rng)
        rng = std::make_unique<engine::SeededRandom>(0);
    return rng->Next(0, count);
}

void PedestrianController::RandomAnimation(const std::array<const char*, 3>& triggers)
{
    // Drawn even without an animator, so the random stream advances the same either way.
    const int k = DrawInt(3);
    if (animator) {
        animator->SetTrigger(triggers[static_cast<size_t>(k)]);
        if (isStationary())
            animator->SetBool(ANIMATION_FLAG_STATIONARY, false);
    }
}

// Switches the limbs between following the animation and simulating. Their colliders are on only
// in the ragdoll, while the body capsule is treated the opposite way by Collapse and by entering
// Load.
void PedestrianController::SetAnimatorLimbs(bool ragdoll, const glm::vec3& velocity)
{
    PhysicsTools::SetLimbState(std::span<engine::Rigidbody* const>(limbs), !ragdoll, velocity, ragdoll, ragdoll);
    for (engine::Collider* c : limbCOLs)
        if (c)
            c->SetEnabled(ragdoll);
}

void PedestrianController::ApplyStateChanges()
{
    // Reads the state being left, so it must come before the assignment below; it brings back the
    // blob shadow that entering Hit hid.
    if (state == State::Hit && shadowObject)
        shadowObject->SetActive(true);
    state = nextState;
    switch (state) {
    case State::Load:
        // A pedestrian put back (generated anew, revived, re-enabled) starts
        // afresh: nothing saved before may be resumed.
        stateStack.clear();
        if (animator)
            animator->SetEnabled(true);
        if (bodyCollider)
            bodyCollider->SetEnabled(true);
        SetAnimatorLimbs(false, glm::vec3(0.0f));
        break;
    case State::Pathing:
    case State::Investigating:
    case State::Crowding:
        SetFace(static_cast<int>(Head::FaceState::Happy));
        break;
    case State::Shocked:
        SetFace(static_cast<int>(Head::FaceState::Shock));
        RandomAnimation(ANIMATION_SHOCK);
        DropItems();
        SessionTally::Add("pedestrians.shocked");
        break;
    case State::Concerned:
        SetFace(static_cast<int>(Head::FaceState::Shock));
        if (animator) {
            animator->SetTrigger(ANIMATION_CONCERNED);
            if (isStationary())
                animator->SetBool(ANIMATION_FLAG_STATIONARY, false);
        }
        DropItems();
        break;
    case State::Laughing:
        RandomAnimation(ANIMATION_LAUGHING);
        DropItems();
        break;
    case State::Attack:
    case State::Chasing:
        DropItems();
        break;
    case State::Hit:
        SetFace(static_cast<int>(Head::FaceState::Shock));
        if (shadowObject)
            shadowObject->SetActive(false);
        break;
    case State::Invalid:
        break;
    }
    stateChangeTime = engine::Time::GameTime();
}

void PedestrianController::Update()
{
    if (!initialized)
        return;
    Korvan* korvan = Player();
    if (!korvan)
        return;
    const bool crashed = Crashed(*korvan);
    switch (state) {
    case State::Load:
        // The crowd's spline may not be initialised yet, so walking waits for it; a pedestrian
        // without a path needs only its section.
        if (section && (!splinePath || splinePath->isInitialized()))
            ChangeState(State::Pathing);
        break;
    case State::Pathing:
        // Catches a crash already under way, for a pedestrian that reaches Pathing after
        // onCrashSet has fired.
        if (crashed) {
            ChangeState(State::Crowding);
            break;
        }
        if (isHostile)
            HostileTracking(*korvan, crashed);
        else
            NearMissTest(*korvan);
        // HostileTracking or NearMissTest may just have changed the state, so it is tested again
        // before walking.
        if (state == State::Pathing) {
            if (!path.empty() || splinePath)
                WalkPath();
            else
                KeepHome();
        }
        break;
    case State::Investigating:
        WalkToTarget();
        break;
    case State::Crowding:
        Crowding(*korvan);
        break;
    case State::Concerned:
    case State::Laughing:
        CrowdDecision(*korvan, crashed);
        TurnToTarget(PelvisOf(*korvan)->position());
        break;
    case State::Shocked:
    case State::Attack:
        TurnToTarget(PelvisOf(*korvan)->position());
        break;
    case State::Hit:
        break;
    case State::Chasing:
        if (isHostile)
            HostileTracking(*korvan, crashed);
        if (state == State::Chasing)
            WalkToTarget();
        break;
    case State::Invalid:
        break;
    }
    if (animator && animator->enabled())
        animator->SetBool(ANIMATION_KORVAN_CRASHED, crashed);
}

void PedestrianController::NearMissTest(Korvan& korvan)
{
    if (Crashed(korvan))
        return;
    const glm::vec3 d = korvan.transform()->position() - xForm->position();
    const float s = glm::dot(d, d);
    // The limit is 15 units squared, 225, and zero is excluded because d is divided by its length
    // below.
    if (s >= NEAR_MISS_DISTANCE_SQR || s <= 0.0f)
        return;
    // Without a face the head bone looks for it (or the body itself).
    engine::Transform* looking = headFace ? headFace->transform() : (spine[0] ? spine[0] : xForm);
    // A positive dot product puts the rider in the half-space the face looks into, so passing
    // behind does not shock. PushState saves Pathing, and OnAnimationStateEnter pops it when the
    // walk animation is entered again.
    if (glm::dot(looking->forward(), d / std::sqrt(s)) > 0.0f)
        PushState(State::Shocked);
}

void PedestrianController::HostileTracking(Korvan& korvan, bool crashed)
{
    engine::Transform* target = PelvisOf(korvan);
    const glm::vec3 t = target->position();
    const glm::vec3 p = xForm->position();
    // Range is measured along world z only. With detectionRange 15, a pedestrian at z 40 has a
    // rider at z 52 in range, however far to the side.
    bool seen = std::abs(p.z - t.z) <= detectionRange;
    if (seen && !crashed && requireLineOfSight) {
        const glm::vec3 up = xForm->up();
        glm::vec3 to = t - p;
        to -= up * glm::dot(to, up);
        const float l = glm::length(to);
        // PEDESTRIAN_VIEW_ANGLE is compared as a cosine: -0.2 is about 101.5 degrees, so the view
        // reaches slightly behind each shoulder. The part along up was removed first, so a height
        // difference does not affect the angle. A crashed rider skips this test.
        seen = l > 0.0f && glm::dot(xForm->forward(), to / l) > PEDESTRIAN_VIEW_ANGLE;
    }
    State wanted = State::Pathing;
    if (seen) {
        if (chaseTarget)
            targetPoint = t;
        TurnToTarget(t);
        wanted = chaseTarget ? State::Chasing : State::Attack;
    }
    if (wanted != state)
        ChangeState(wanted);
}

glm::vec3 PedestrianController::CrowdOrigin() const
{
    return xForm->position() + glm::vec3(0.0f, CapsuleHeight() * 0.5f, 0.0f);
}

// The length of d is also the ray's length, so obstacles beyond the target do not count. A zero
// vector is reported as unblocked, which avoids a division by zero.
bool PedestrianController::ViewBlocked(const glm::vec3& origin, const glm::vec3& d) const
{
    const float l = glm::length(d);
    if (l <= 0.0f)
        return false;
    return engine::Physics::Raycast(origin, d / l, l, RayMask(), engine::QueryTriggerInteraction::Ignore);
}

void PedestrianController::RandomCrashReaction()
{
    // Five equal outcomes: 0 to 2 give Concerned, 3 and 4 give Laughing, a 3 to 2 split.
    const int k = DrawInt(5);
    ChangeState(k <= 2 ? State::Concerned : State::Laughing);
}

void PedestrianController::Crowding(Korvan& korvan)
{
    const glm::vec3 origin = CrowdOrigin();
    const glm::vec3 d = PelvisOf(korvan)->position() - origin;
    const float s = glm::dot(d, d);
    if (animator)
        animator->SetBool(ANIMATION_MIN_CROWD_DISTANCE, s < crowdingMinRange * crowdingMinRange);
    // The pedestrian walks only inside a ring around the crashed rider. With the defaults of 10
    // and 55 the squared distance must lie between 100 and 3025; nearer or farther, it stops and
    // reacts.
    if (s > crowdingMaxRange * crowdingMaxRange || s < crowdingMinRange * crowdingMinRange) {
        RandomCrashReaction();
        return;
    }
    if (ViewBlocked(origin, d)) {
        RandomCrashReaction();
        return;
    }
    Steer(glm::normalize(d));
    Step();
    KeepToGround();
}

void PedestrianController::CrowdDecision(Korvan& korvan, bool crashed)
{
    if (!crashed) {
        ChangeState(State::Pathing);
        return;
    }
    const glm::vec3 origin = CrowdOrigin();
    const glm::vec3 d = PelvisOf(korvan)->position() - origin;
    const float s = glm::dot(d, d);
    if (s > crowdingCutoffRange * crowdingCutoffRange || s < crowdingMinRange * crowdingMinRange ||
        ViewBlocked(origin, d))
        return;
    ChangeState(State::Crowding);
}

void PedestrianController::OnCrashSet(SkateController& controller, bool crashed)
{
    // The end of a crash also revives a pedestrian lying in the ragdoll: entering Load restores
    // the animator, capsule and limbs, and onReset calls the dropped items back.
    if (!crashed) {
        ChangeState(State::Load);
        isInitPath = false;
        onReset.Invoke();
        return;
    }
    const bool player = controller.korvan && controller.korvan->isPlayer();
    if (player && state != State::Hit)
        ChangeState(State::Crowding);
}

void PedestrianController::OnAnimationStateEnter(const engine::AnimatorStateInfo& info, int layerIndex)
{
    (void)layerIndex;
    if (state == State::Shocked && info.IsName(ANIMATION_STATE_WALK))
        TryPopState();
}

void PedestrianController::OnAnimationStateExit(const engine::AnimatorStateInfo& info, int layerIndex)
{
    (void)info, (void)layerIndex;
}

// ---- hits ----

void PedestrianController::OnTriggerEnter(engine::Collider& other)
{
    engine::GameObject* go = other.gameObject();
    if (other.isTrigger() && go->layer() != pushLayer)
        return;
    if (!hazardLayers.Contains(go->layer()))
        return;
    engine::Rigidbody* body = other.attachedRigidbody();
    if (!body)
        body = go->GetComponent<engine::Rigidbody>();
    if (!body)
        return;
    // A dropped bag knocks nobody over.
    if (body->gameObject()->GetComponent<PedestrianAttachment>())
        return;
    // A raced ghost passes through: it replays a run, it does not change the street.
    if (const Korvan* owner = go->GetComponentInParent<Korvan>(true); owner && owner->bGhost)
        return;
    Korvan* korvan = Player();
    const glm::vec3 boardVelocity =
        korvan && korvan->movement() ? korvan->movement()->velocity : glm::vec3(0.0f);
    // Thrown straight away from the ball at 1.5 times the board's speed: at a speed of 8 the limbs
    // start at 12. If the two centres coincide, the push goes straight up.
    if (body->gameObject()->layer() == pushLayer) {
        glm::vec3 away = xForm->position() - body->transform()->position();
        const float l = glm::length(away);
        away = l > 0.0f ? away / l : glm::vec3(0.0f, 1.0f, 0.0f);
        Hit(away * glm::length(boardVelocity) * 1.5f, true);
        if (AudioManager::instance)
            AudioManager::instance->PlaySoundEffect(SoundType::HitFlesh);
    }
    // Also ends the call after a push, since Hit has just set the state.
    if (state == State::Hit || isIndestructable)
        return;
    const int layer = body->gameObject()->layer();
    const glm::vec3 force = (layer == riderLayer || layer == boardLayer) ? boardVelocity : body->velocity();
    Collapse(force, false);
}

void PedestrianController::Hit(const glm::vec3& force, bool useForce)
{
    if (state == State::Hit || isIndestructable)
        return;
    Collapse(force, useForce);
}

void PedestrianController::Collapse(const glm::vec3& force, bool useForce)
{
    // Sent before the state changes, so listeners still see the previous one. Becoming Hit
    // straight after makes further contacts return early.
    onHit.Invoke();
    ChangeState(State::Hit);
    if (animator)
        animator->SetEnabled(false);
    if (bodyCollider)
        bodyCollider->SetEnabled(false);
    // The flag decides only the limbs' starting velocity. The attachments below receive the force
    // either way and apply it whatever the flag says.
    SetAnimatorLimbs(true, useForce ? force : glm::vec3(0.0f));
    onDetachDetachables.Invoke(force, useForce);
    SessionTally::Add("pedestrians-hit");
}

void PedestrianController::DisableCollision()
{
    if (rb)
        rb->SetDetectCollisions(false);
    if (bodyCollider)
        bodyCollider->SetEnabled(false);
}

// ---- activity window ----

void PedestrianController::EvaluateIfActive()
{
    Korvan* korvan = Player();
    if (!korvan || !initialized)
        return;
    const float riderZ = PelvisOf(*korvan)->position().z;
    // Measured at the chest bone, because a ragdoll can end up away from its root.
    const float z = spine[1] ? spine[1]->position().z : xForm->position().z;
    // With the rider at z 100, the window is open strictly between z 80 and z 160.
    bool active = z > riderZ - MAX_BEHIND && z < riderZ + MAX_AHEAD;
    // Outside the window, a pedestrian with a path stays on until isInitPath is set; one that
    // keeps its home spot goes off at once.
    if (!active)
        active = (splinePath || !path.empty()) && !isInitPath;
    if (gameObject()->activeSelf() != active)
        gameObject()->SetActive(active);
}

} // namespace korvan

namespace korvan {
namespace {
// Runs during static initialisation; the comma expression calls Register for its effect and stores
// true.
const bool registeredByName =
    (engine::ComponentRegistry::Register<PedestrianController>("PedestrianController"), true);
}
} // namespace korvan
