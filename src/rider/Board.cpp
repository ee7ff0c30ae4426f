/*
 * Moves the skateboard with the rider's animation, keeps the foot targets on it, turns controller
 * events into sounds and effects, and throws it loose in a crash. LoadSkin must come before
 * ConfigureSkin, which turns the loaded geometry into the foot positions that UpdatePosition aims
 * for. Crash detaches and disables the board; Reset puts it back on its spawn point and enables it
 * again. Sounds, effects and skin data go through static hooks shared by all boards.
 */
#include "rider/Board.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Quaternion.h"
#include "engine/base/Vector.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "rider/BoardRiderAttachment.h"
#include "rider/Korvan.h"
#include "rider/PhysicsTools.h"
#include "rider/SkateController.h"

namespace korvan {

engine::Hook<Board::Geometry(Board&)> Board::loadSavedBoard;
engine::Hook<void(Board&, Board::Surface)> Board::playSurface;
engine::Hook<void(const std::string&, const glm::vec3&, const glm::quat&)> Board::spawnFx;
engine::Hook<void(Board&)> Board::resetToggles;
engine::Hook<bool(const Board&)> Board::feetFollowAnimation;

namespace {

constexpr float RAD2DEG = 57.2957795f;

// A cheap blend for small steps: mixes the components and normalizes the result. Negating a
// quaternion keeps its rotation, so flipping b when the dot product is negative only changes the
// path taken.
glm::quat Nlerp(const glm::quat& a, const glm::quat& b, float t)
{
    // The shorter way round.
    const glm::quat bb = glm::dot(a, b) < 0.0f ? -b : b;
    return glm::normalize(a * (1.0f - t) + bb * t);
}

// Every node of that name below `root`, depth first.
void CollectNamed(engine::Transform* root, const char* name, std::vector<engine::Transform*>& out)
{
    for (size_t i = 0; i < root->childCount(); ++i) {
        engine::Transform* child = root->GetChild(i);
        if (child->gameObject()->name() == name)
            out.push_back(child);
        CollectNamed(child, name, out);
    }
}

} // namespace

engine::Transform* Board::FindNode(const char* name) const
{
    return transform()->Find(name);
}

float Board::frontTruckOffset() const
{
    return frontTruck ? frontTruck->localPosition().z : geometry.frontTruckOffset;
}

// The geometry stores the rear offset as a distance, so it is negated to match the node's local z,
// which points forward. A stored 0.3 becomes -0.3.
float Board::rearTruckOffset() const
{
    return rearTruck ? rearTruck->localPosition().z : -geometry.rearTruckOffset;
}

void Board::Awake()
{
    rBody = GetComponent<engine::Rigidbody>();
    korvan = GetComponentInParent<Korvan>(true);
    deckRoot = FindNode("Deck");
    collider = GetComponent<engine::Collider>();
    footIKFront = FindNode("FrontFoot");
    footIKRear = FindNode("RearFoot");
    // The feet's authored rotations are kept as their rest pose on the deck, before UpdatePosition
    // starts turning the nodes.
    if (footIKFront)
        footIKFrontRot = footIKFront->localRotation();
    if (footIKRear)
        footIKBackRot = footIKRear->localRotation();
    if (!frontTruck)
        frontTruck = FindNode("Trucks/Front");
    if (!rearTruck)
        rearTruck = FindNode("Trucks/Rear");
}

void Board::BindController()
{
    SkateController* c = korvan ? korvan->movement() : nullptr;
    if (!c)
        return;
    // Remembers which controller was subscribed to, so OnDestroy removes the tokens from that same
    // one.
    eventSource_ = c;
    movementToken_ = c->onMovement.Subscribe([this](bool moving) { playSurface.Invoke(*this, moving ? Surface::Skating : Surface::Stop); });
    grindToken_ = c->onGrind.Subscribe([this](bool grinding) { playSurface.Invoke(*this, grinding ? Surface::Grind : Surface::Stop); });
    skidToken_ = c->onSkidOut.Subscribe([this] {
        playSurface.Invoke(*this, Surface::Skid);
        playSurface.Invoke(*this, Surface::Stop);
    });
    // Landing plays its own sound first and then the surface that continues, chosen by whether the
    // board is grinding. A ghost board still invokes the sound hook but spawns no landing effect.
    groundedToken_ = c->onGrounded.Subscribe([this, c](bool grounded, glm::vec3) {
        if (!grounded) {
            playSurface.Invoke(*this, Surface::Stop);
            return;
        }
        playSurface.Invoke(*this, Surface::Land);
        playSurface.Invoke(*this, c->isGrinding() ? Surface::Grind : Surface::Skating);
        if (!ghost && groundedFXPos)
            spawnFx.Invoke(groundedFX, groundedFXPos->position(), groundedFXPos->rotation());
    });
}

void Board::OnEnable()
{
    // Controller events are bound once and last until OnDestroy, since binding at every enabling
    // would make each event play several times. The crash subscription instead follows the enabled
    // state and is paired with OnDisable.
    if (!enabledOnce_) {
        enabledOnce_ = true;
        BindController();
    }
    // Only the own rider object's crashes stop this board's sounds.
    crashToken_ = SkateController::SubscribeOwnCrash(
        korvan ? korvan->movement() : nullptr,
        [this](SkateController&, glm::vec3, CrashType, engine::GameObject*) { playSurface.Invoke(*this, Surface::Stop); });
}

void Board::OnDisable()
{
    // The crash event is static and can outlive this board, so the callback that captured it has
    // to be removed.
    SkateController::onCrash.Unsubscribe(crashToken_);
    crashToken_ = 0;
}

void Board::OnDestroy()
{
    if (SkateController* c = eventSource_.Get()) {
        c->onMovement.Unsubscribe(movementToken_);
        c->onGrind.Unsubscribe(grindToken_);
        c->onSkidOut.Unsubscribe(skidToken_);
        c->onGrounded.Unsubscribe(groundedToken_);
    }
}

// Places the board first, because the foot goals are computed from its new pose. The feet then
// glide toward either the animated feet or their rest spots on the deck.
void Board::UpdatePosition(float deltaTime)
{
    if (animationTarget)
        transform()->SetPositionAndRotation(animationTarget->position(), animationTarget->rotation());
    // Without the hook the answer is false, and then a performed trick that tracks the feet, or
    // coverFace, can still choose the animation.
    bool followAnimation = feetFollowAnimation.InvokeOr(false, *this);
    if (SkateController* c = korvan ? korvan->movement() : nullptr) {
        const ITrickController::PerformedTrick* performed = c->tricks ? c->tricks->performedTrick() : nullptr;
        followAnimation = followAnimation || (performed && performed->trackFeet) || c->coverFace;
    }
    const glm::quat boardRot = transform()->rotation();
    struct Foot {
        engine::Transform* node;
        engine::Transform* animated;
        glm::vec3 localPos;
        glm::quat localRot;
        glm::vec3* velocity;
    };
    // The velocity pointers lead to members, so each foot keeps its own smoothing state from one
    // step to the next.
    const Foot feet[2] = {{footIKFront, footAnimationTargetFront, footIKFrontPos, footIKFrontRot, &leftFootVelocity},
                          {footIKRear, footAnimationTargetBack, footIKBackPos, footIKBackRot, &rightFootVelocity}};
    for (const Foot& f : feet) {
        if (!f.node)
            continue;
        glm::vec3 goalPos;
        glm::quat goalRot;
        // A foot without an animated target stays on the deck even while the animation is
        // followed.
        if (followAnimation && f.animated) {
            goalPos = f.animated->position();
            goalRot = f.animated->rotation();
        } else {
            goalPos = transform()->TransformPoint(f.localPos);
            goalRot = boardRot * f.localRot;
        }
        f.node->SetPosition(engine::Vector::SmoothDamp(f.node->position(), goalPos, *f.velocity,
                                                       IK_TARGET_TRANSLATE_SMOOTH,
                                                       std::numeric_limits<float>::infinity(), deltaTime));
        // Capping the share at 1 makes a long step land on the goal instead of turning past it.
        f.node->SetRotation(Nlerp(f.node->rotation(), goalRot, std::min(1.0f, deltaTime * IK_TARGET_ROTATE_SPEED)));
    }
    // The controller solves the legs after this in the same step.
}

void Board::StartSparks()
{
    sparks = true;
    // An effect that is already emitting is left alone, so repeated calls do not restart it.
    if (grindSparks && !grindSparks->isEmitting())
        grindSparks->Play();
}

void Board::StopSparks()
{
    sparks = false;
    if (grindSparks)
        grindSparks->Stop();
}

// Steers the trucks by equal and opposite angles, in radians, and leans the deck to match. Does
// nothing until LoadSkin has run.
void Board::SetTurn(float turnRate)
{
    if (!loaded)
        return;
    const float a = turnRate / (WHEELBASE * 0.5f);
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    const glm::vec3 forward(0.0f, 0.0f, 1.0f);
    if (frontTruck)
        frontTruck->SetLocalRotation(glm::angleAxis(a, up));
    if (rearTruck)
        rearTruck->SetLocalRotation(glm::angleAxis(-a, up));
    // The kingpin's tilt ties lean to steering: the tangent of the lean is the tangent of the
    // steering angle times the sine factor. The minus sign leans the deck opposite to the front
    // truck's angle.
    if (deckRoot)
        deckRoot->SetLocalRotation(glm::angleAxis(std::atan(std::tan(-a) * KINGPIN_ANGLE_SIN), forward));
    (void)RAD2DEG;
}

// With no hook set the current geometry stays in use, and the board still counts as loaded.
void Board::LoadSkin()
{
    if (loadSavedBoard)
        geometry = loadSavedBoard.Invoke(*this);
    loaded = true;
}

void Board::ConfigureSkin()
{
    // Foot positions are in board space. With a deck height of 0.1, foot offsets of 0.2 and no
    // extra offset, the front foot rests at (0, 0.1, 0.2) and the rear at (0, 0.1, -0.2).
    const glm::vec3 base = glm::vec3(0.0f, 1.0f, 0.0f) * geometry.deckHeight + ikTargetFootOffset;
    footIKFrontPos = base + glm::vec3(0.0f, 0.0f, 1.0f) * geometry.frontFootOffset;
    footIKBackPos = base - glm::vec3(0.0f, 0.0f, 1.0f) * geometry.rearFootOffset;
    if (footIKFront)
        footIKFront->SetLocalPosition(footIKFrontPos);
    if (footIKRear)
        footIKRear->SetLocalPosition(footIKBackPos);
    // Skin parts bound to the rider follow the rider object.
    for (BoardRiderAttachment* part : GetComponentsInChildren<BoardRiderAttachment>(true))
        part->target = korvan ? korvan->transform() : nullptr;
    // A new set of wheel effects, one at every wheel effect point.
    if (!wheelEffectPrefab)
        return;
    // The points are gathered before any effect is created, so the walk does not run through newly
    // attached children.
    std::vector<engine::Transform*> points;
    CollectNamed(transform(), WHEEL_EFFECT_POINT, points);
    for (engine::Transform* point : points) {
        engine::GameObject* effect = engine::Instantiate(wheelEffectPrefab, point->position(), point->rotation());
        if (!effect)
            continue;
        effect->transform()->SetParent(point, true);
        wheelEffects.push_back(effect);
    }
}

void Board::Reset(engine::Transform* boardSpawn)
{
    // Parenting comes first because the local pose set below is relative to the spawn point.
    transform()->SetParent(boardSpawn, false);
    if (rBody) {
        // Velocity given to a kinematic body is dropped: the spin of the last
        // throw is stopped while the body is still free.
        rBody->SetAngularVelocity(glm::vec3(0.0f));
        PhysicsTools::SetLimbState(rBody, true, glm::vec3(0.0f), false, false);
    }
    transform()->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    transform()->SetLocalPosition(glm::vec3(0.0f));
    transform()->SetLocalScale(glm::vec3(1.0f));
    // The controller gets the foot nodes again as the targets for its leg solving.
    if (SkateController* c = korvan ? korvan->movement() : nullptr)
        c->SetIKTargets(footIKFront, footIKRear);
    resetToggles.Invoke(*this);
    SetEnabled(true);
}

// Drops downward motion so the board is not driven into the ground, then scales the rest. A
// velocity of (2, -3, 4) becomes (0.4, 0, 0.8) in a skid and (3, 0, 6) in other crashes.
glm::vec3 Board::CrashVelocity(const glm::vec3& velocity, CrashType type)
{
    glm::vec3 v = velocity;
    v.y = std::max(0.0f, v.y);
    return v * (type == CrashType::Skid ? 0.2f : 1.5f);
}

// The board leaves the rider's hierarchy before physics takes over, so the parent no longer
// carries it. Without a body it is only detached.
void Board::Crash(const glm::vec3& velocity, CrashType crashType)
{
    Detach();
    if (!rBody)
        return;
    PhysicsTools::SetLimbState(rBody, false, CrashVelocity(velocity, crashType), true, true);
    // Comes after the body is released, since a kinematic body does not respond to forces.
    rBody->AddForce(glm::vec3(0.0f, 1.0f, 0.0f) * CRASH_UP_IMPULSE, engine::ForceMode::Impulse);
}

void Board::Detach()
{
    // Keeps the world pose, so the board stays where it was when it comes loose.
    transform()->SetParent(nullptr, true);
    SetEnabled(false);
}

} // namespace korvan
