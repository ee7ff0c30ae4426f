/*
 * Runs the rider's movement loop and holds its setup, reset and state queries. Awake gathers the
 * animator, board, rider and tuning data, Load gives the starting speed, and EnableMovement lets
 * the loop move the rider. Update then cuts frame time into fixed substeps, each taking input,
 * physics, animation, collider size, camera and a hit scan in that order. PhysicsUpdate works on
 * the transform first and hands the resulting displacement to the character collider last. A crash
 * stops the loop until the crashed flag is cleared, as Reset does.
 */
#include "rider/SkateController.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>

#include "core/GameData.h"
#include "engine/animation/Animator.h"
#include "engine/base/Mathf.h"
#include "engine/base/Time.h"
#include "engine/base/Vector.h"
#include "engine/scene/FieldCodec.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/IFollowCamera.h"
#include "rider/ICourseSection.h"
#include "rider/IKController.h"
#include "rider/ISkateBoard.h"
#include "rider/ISkateRider.h"
#include "rider/InputManager.h"

namespace engine {

// The grind tricks of a template object: {"straight": 1000, "railLeft": 1001, ...}
// (absent keys keep their trick).
template <>
struct FieldCodec<korvan::SkateController::GrindTricks> {
    using T = korvan::SkateController::GrindTricks;
    static std::string TypeName() { return "grind tricks"; }
    static auto Members()
    {
        // Read and Write both walk this table, so a new trick needs one entry here and a larger
        // array size.
        return std::array<std::pair<const char*, korvan::KorvanTrick T::*>, 7>{{
            {"straight", &T::straight},
            {"railLeft", &T::railLeft},
            {"railRight", &T::railRight},
            {"edgeLeftFront", &T::edgeLeftFront},
            {"edgeLeftRear", &T::edgeLeftRear},
            {"edgeRightFront", &T::edgeRightFront},
            {"edgeRightRear", &T::edgeRightRear},
        }};
    }
    static void Read(const nlohmann::ordered_json& v, T& out, FieldReadContext& c)
    {
        if (!v.is_object())
            throw FieldError("expected an object of grind tricks");
        for (const auto& [key, member] : Members()) {
            if (auto it = v.find(key); it != v.end())
                FieldCodec<korvan::KorvanTrick>::Read(*it, out.*member, c);
        }
    }
    static nlohmann::ordered_json Write(const T& v, const FieldWriteContext&)
    {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (const auto& [key, member] : Members())
            out[key] = static_cast<int32_t>(v.*member);
        return out;
    }
    static void Copy(const T& from, T& to, const FieldCloneContext&) { to = from; }
};

} // namespace engine

namespace korvan {

namespace {
const bool registeredByName =
    (engine::ComponentRegistry::Register<SkateController>("SkateController"), true);
} // namespace

using engine::Mathf;
using engine::Vector;

engine::Event<SkateController&, glm::vec3, CrashType, engine::GameObject*> SkateController::onCrash;
engine::Event<SkateController&, bool> SkateController::onCrashSet;
engine::Hook<ISkateRider*()> SkateController::runPlayerRider;
engine::Hook<IFollowCamera*()> SkateController::followCamera;
engine::Hook<void(SkateController&, bool)> SkateController::notifyGrounded;
engine::Hook<std::span<const int32_t>()> SkateController::currentAirTricks;
engine::Hook<void(engine::Transform*)> SkateController::setCrashObject;

engine::EventToken SkateController::SubscribeOwnCrash(
    const SkateController* own,
    std::function<void(SkateController&, glm::vec3, CrashType, engine::GameObject*)> listener)
{
    if (!listener)
        return 0;
    // The wrapper compares the address of own and never dereferences it. An empty listener gets
    // token 0, the value this class uses for no subscription.
    return onCrash.Subscribe([own, listener = std::move(listener)](SkateController& controller, glm::vec3 v,
                                                                    CrashType type, engine::GameObject* entity) {
        if (&controller == own)
            listener(controller, v, type, entity);
    });
}

void SkateController::RegisterFields(engine::ComponentFields<SkateController>& f)
{
    f.Field("configPath", &SkateController::configPath)
        .Field("airSmoothing", &SkateController::airSmoothing)
        .Field("grindTricks", &SkateController::grindTricks)
        .Field("enableHazards", &SkateController::enableHazards)
        .Field("generateDebugNodes", &SkateController::generateDebugNodes)
        .Field("pedestrianMask", &SkateController::pedestrianMask)
        .Field("vehicleMask", &SkateController::vehicleMask)
        .Field("debrisMask", &SkateController::debrisMask)
        .Field("environmentMask", &SkateController::environmentMask)
        .Field("hazardMask", &SkateController::hazardMask)
        .Field("isGodMode", &SkateController::isGodMode)
        .Field("raycastOffset", &SkateController::raycastOffset);
}

// ---- creation and reset ----

void SkateController::Awake()
{
    xForm = transform();
    characterController = GetComponent<engine::CharacterController>();
    if (characterController) {
        defaultCharacterPosition = characterController->center();
        defaultCharacterHeight = characterController->height();
    }
    if (engine::Transform* character = xForm->Find("Character")) {
        animator = character->gameObject()->GetComponent<engine::Animator>();
        if (animator)
            animator->SetEnabled(false);
    }
    korvanXf = xForm->Find("Character/Korvan");
    riderXf = korvanXf ? korvanXf->Find("Rider") : nullptr;
    ikControllers.clear();
    if (korvanXf) {
        ikControllers = korvanXf->gameObject()->GetComponentsInChildren<IKController>(true);
        for (IKController* solver : ikControllers)
            solver->SetEnabled(false);
    }
    korvan = GetComponent<ISkateRider>();
    tricks = GetComponent<ITrickController>();
    if (tricks) {
        // The listener captures this, so OnDestroy has to unsubscribe before the controller goes
        // away.
        trickEndToken_ = tricks->onTrickEnd().Subscribe(
            [this](const ITrickController::PerformedTrick& trick) { AddTricksToRunStats(trick); });
    }
    boardRoot = xForm->Find("Character/Board");
    boardRoll = 0.0f;
    if (boardRoot) {
        boardXf_ = boardRoot->Find("Board");
        if (boardXf_)
            board = boardXf_->gameObject()->GetComponent<ISkateBoard>();
    }
    enableMovement_ = false;
    // A config assigned beforehand wins, then configPath, then the default. cfg() dereferences
    // config without a check, so one must be set before any step runs.
    if (!config && !configPath.empty())
        config = SkateMovementData::Load(configPath);
    if (!config)
        config = SkateMovementData::Default();
}

void SkateController::OnDisable()
{
    Reset();
}

void SkateController::OnDestroy()
{
    if (tricks && trickEndToken_ != 0)
        tricks->onTrickEnd().Unsubscribe(trickEndToken_);
    trickEndToken_ = 0;
}

void SkateController::Reset()
{
    if (characterController)
        characterController->SetEnabled(true);
    airTrickIter = -1;
    NewAirTrick();
    sectionForward_ = Vector::forward;
    sectionForwardOffset = 0.0f;
    rotVel = 0.0f;
    leanInput = 0.0f;
    rawTurnInput = 0.0f;
    leanFactor_ = 0.0f;
    fallDirection_ = 0.0f;
    groundDistance = 0.0f;
    velocity = Vector::zero;
    // With both speeds at -1 the overspeed range is zero, so GetOverspeedFactor gives 0 until they
    // are set.
    groundSpeed_ = -1.0f;
    maxOverspeed_ = -1.0f;
    overspeedSlope_ = -1.0f;
    jumpPressStart = -1.0f;
    jumpStart = -1.0f;
    jumpEnd = -1.0f;
    lastGroundTime = -1.0f;
    lastUngroundTime = -1.0f;
    skidStartTime = -1.0f;
    directionAssist.reset();
    directionAssistContext = nullptr;
    directionAssistStrength = 1.0f;
    grind = GrindState{};
    isGrounded_ = true;
    isSkiddingOut_ = false;
    // Listeners that reacted to the crash (pedestrians, the crash state's
    // animation flags) hear that it is over.
    if (isCrashed_) {
        // Cleared before the event so that a listener asking isCrashed() already gets false.
        isCrashed_ = false;
        onCrashSet.Invoke(*this, false);
    }
}

void SkateController::Load(const void* /*boardSkin*/)
{
    Reset();
    // Must follow Reset, which zeroes the velocity.
    velocity = xForm->forward() * cfg().boardSettings.startSpeed;
}

// ---- properties ----

float SkateController::Now() const
{
    return engine::Time::GameTime();
}

float SkateController::forwardSpeed() const
{
    if (!enableMovement_)
        return 0.0f;
    // Only the part along the board's plane counts: with up (0, 1, 0), a velocity of (0, 3, 4)
    // gives 4.
    return Vector::Magnitude(Vector::ProjectOnPlane(velocity, xForm->up()));
}

float SkateController::boardSlope() const
{
    // The clamp keeps rounding from pushing the value outside the domain of asin, which would give
    // NaN. A forward y of 0.5 is a slope of 30 degrees, and downhill is negative.
    return std::asin(Mathf::Clamp(xForm->forward().y, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

float SkateController::GetSpeedFactor() const
{
    return Mathf::Clamp01(forwardSpeed() / maxOverspeed_);
}

float SkateController::GetOverspeedFactor() const
{
    const float range = maxOverspeed_ - groundSpeed_;
    if (range <= 0.0f)
        return 0.0f;
    // With a ground speed of 10 and a maximum of 15, a forward speed of 12 gives 0.4; at or below
    // 10 it is 0.
    return Mathf::Clamp01((forwardSpeed() - groundSpeed_) / range);
}

bool SkateController::isHoldingAirTrick() const
{
    return tricks && tricks->isHolding(airTrick_);
}

bool SkateController::bGhost() const
{
    return board && board->bGhost();
}

bool SkateController::bJumpingInput() const
{
    if (bGhost())
        return _bJumpingInput;
    return InputManager::Instance && InputManager::Instance->jump();
}

bool SkateController::InMask(int mask, const engine::GameObject* go) const
{
    if (!go)
        return false;
    const int layer = go->layer();
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined. Layer
    // 3 is bit value 8, so a mask of 8 or 12 accepts it.
    return layer >= 0 && layer < 32 && (static_cast<unsigned>(mask) & (1u << layer)) != 0;
}

// ---- switches ----

void SkateController::EnableMovement(bool enable)
{
    // While movement is on, StepFrame updates the camera once per substep, so manual update
    // follows the same switch. A ghost leaves the camera alone.
    if (IFollowCamera* camera = followCamera.Invoke(); camera && !bGhost())
        camera->SetManualUpdate(enable);
    enableMovement_ = enable;
    onMovement.Invoke(enable);
}

void SkateController::EnableAnimation(bool enable)
{
    if (!animator)
        return;
    animator->SetEnabled(enable);
    if (enable)
        animator->SetTrigger(RESET);
}

// ---- the substep loop ----

void SkateController::Update()
{
    StepFrame(engine::Time::DeltaTime(), engine::Time::TimeScale());
}

void SkateController::StepFrame(float frameTime, float timeScale)
{
    if (isCrashed_)
        return;
    if (!enableMovement_) {
        if (frameTime > 0.0f && timeScale > 0.0f)
            UpdateAnimation(frameTime);
        return;
    }
    // Read once per frame; the substeps of that frame share the value. A ghost keeps what the
    // replay wrote.
    if (!bGhost() && InputManager::Instance)
        rawTurnInput = InputManager::Instance->turn();
    // The run's time is the player's: a replay-driven rider beside it does
    // not count it a second time.
    if (!bGhost())
        GameData::travelledTime += frameTime;
    if (frameTime <= 0.0f || timeScale <= 0.0f)
        return;
    timeAcc += frameTime;
    // frameTime is already scaled, so the step is scaled too and the substep rate stays at 60 per
    // real second. At time scale 0.5, h is 1/120 s, and a frame of 1/60 real second adds just
    // that: one substep.
    const float h = timeScale * KORVAN_PHYSICS_TIMESTEP;
    // A long frame runs at most MAX_SUBSTEPS_PER_FRAME substeps; the rest of
    // its time is dropped.
    timeAcc = std::min(timeAcc, static_cast<float>(MAX_SUBSTEPS_PER_FRAME) * h);
    while (!isCrashed_ && timeAcc >= h) {
        timeAcc -= h;
        ProcessInput(h);
        PhysicsUpdate(h);
        // A crash during physics skips the rest of this substep and leaves the loop; one during
        // the hit scan is caught by the loop condition.
        if (isCrashed_)
            break;
        UpdateAnimation(h);
        UpdateColliderSize();
        if (!bGhost()) {
            if (IFollowCamera* camera = followCamera.Invoke())
                camera->UpdateCamera(h);
        }
        HitScan(HIT_SCAN_TIME);
    }
}

void SkateController::PhysicsUpdate(float h)
{
    // With the hook installed, every controller, ghosts included, takes its section from the run's
    // player; otherwise from its own rider. Without a section the physics step changes nothing.
    ISkateRider* player = runPlayerRider ? runPlayerRider.Invoke() : korvan;
    ICourseSection* section = player ? player->currentSection() : nullptr;
    if (!section)
        return;
    sectionForward_ = section->GetForward(xForm->position());
    UpdateSectionSpeeds(h);
    if (!enableMovement_ || isCrashed_)
        return;
    const glm::vec3 p0 = xForm->position();
    const bool g0 = isGrounded_;
    // A rail stays on record after the dismount until pathCooldown has passed: left at 12.0 s with
    // a cooldown of 0.5 s, it is cleared once the time is past 12.5 s.
    if (grind.path && grind.dismountTime > 0.0f && Now() > grind.dismountTime + cfg().grindSettings.pathCooldown)
        grind = GrindState{};
    glm::vec3 p1 = p0;
    if (isGrinding()) {
        GrindTrack();
    } else {
        CheckGround(h);
        if (isGrounded_) {
            SnapToGround(h);
            p1 = xForm->position();
        }
    }
    Rotate(h);
    UpdateDirectionAssist(h);
    Translate(h);
    UpdateVelocity(h);
    CheckKorvanLimits();
    CheckJump();
    const glm::vec3 p2 = xForm->position();
    // On the substep that lands, the move starts at the snapped position p1, so the snap itself is
    // not part of the collider's move. Otherwise it starts at p0 and includes any snap.
    const glm::vec3 from = (!g0 && isGrounded_) ? p1 : p0;
    // Puts the transform back so that Move makes the displacement and can resolve contacts;
    // without this the rider would travel it twice.
    xForm->SetPosition(from);
    if (!bGhost() && characterController)
        characterController->Move(p2 - from);
}

} // namespace korvan
