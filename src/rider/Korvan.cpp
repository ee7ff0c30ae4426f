/*
 * Runs one rider object from start to crash and revive. Awake finds the controller, rider body,
 * board and rigidbody, and OnEnable subscribes to the controller's events. A crash passes through
 * onKorvanCrash, which switches control off and throws body and board; Revive puts them back and
 * releases a vehicle that was hit. In each frame Update drives the replay camera target and the
 * blink, while LateUpdate moves the current section forward and turns a deep fall into a crash.
 * Attach and Detatch hand the transform to a carrier and back. Other systems are reached through
 * the static hooks.
 */
#include "rider/Korvan.h"

#include <algorithm>
#include <cmath>

#include "core/AudioManager.h"
#include "core/GameData.h"
#include "core/SessionTally.h"
#include "engine/animation/Animator.h"
#include "engine/base/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "rider/Board.h"
#include "rider/IWorldSection.h"
#include "rider/Rider.h"
#include "rider/SkateController.h"
#include "rider/TrickController.h"

namespace korvan {

// Set by the first Awake and cleared only by that same object's OnDestroy; the assist volumes and
// attachable props find the player's rider through it.
Korvan* Korvan::Instance = nullptr;
engine::Hook<Korvan*()> Korvan::runKorvan;
engine::Hook<void()> Korvan::enterCrashState;
engine::Hook<void()> Korvan::cancelAllPowerups;
engine::Hook<void(CrashType)> Korvan::notifyCrashed;
engine::Hook<bool()> Korvan::playingReplay;
engine::Hook<bool(engine::GameObject&, bool)> Korvan::vehicleHandbrake;
engine::Hook<IWorldSection*()> Korvan::firstSection;
engine::Hook<bool()> Korvan::coinServicesReady;
engine::Hook<void(const glm::vec3&)> Korvan::showCoinBling;
engine::Hook<void(Korvan&, bool)> Korvan::bindCoinPickups;
engine::Hook<void(Korvan&, float)> Korvan::activateRevivePowerup;
engine::Hook<std::optional<float>(const Korvan&)> Korvan::revivePowerupRemaining;
engine::Hook<void()> Korvan::storeSpecialBoardPowerup;
engine::Hook<std::shared_ptr<const engine::AnimatorController>()> Korvan::runAnimationSet;

// Goes by the rider object that the run holds, not by Instance. With the hook unset the answer is
// null, so this is false.
bool Korvan::isPlayer() const
{
    return runKorvan.Invoke() == this;
}

// Null until the first AdvanceSection has found a section.
ICourseSection* Korvan::currentSection() const
{
    return currentSection_;
}

void Korvan::Awake()
{
    if (!Instance)
        Instance = this;
    movement_ = GetComponent<SkateController>();
    rider_ = GetComponentInChildren<Rider>(true);
    board_ = GetComponentInChildren<Board>(true);
    rBody = GetComponent<engine::Rigidbody>();
    // The animation set depends on loaded player data, so it is applied now or, failing that, once
    // when gameLoaded fires.
    if (GameData::IsLoaded())
        ApplyRunAnimationSet();
    else
        gameLoadedToken_ = GameData::gameLoaded.Subscribe([this] {
            // One-shot: the zeroed token also tells OnDestroy that there is nothing left to
            // unsubscribe.
            GameData::gameLoaded.Unsubscribe(gameLoadedToken_);
            gameLoadedToken_ = 0;
            ApplyRunAnimationSet();
        });
    xForm = transform();
    // Remembered so that Detatch can bring the object home from a carrier's scene.
    parentScene = gameObject()->scene();
}

void Korvan::ApplyRunAnimationSet()
{
    engine::Transform* character = transform()->Find("Character");
    engine::Animator* animator = character ? character->gameObject()->GetComponent<engine::Animator>() : nullptr;
    if (!animator)
        return;
    // A null set leaves the animator with the controller it has.
    if (std::shared_ptr<const engine::AnimatorController> set = runAnimationSet.Invoke())
        animator->SetController(std::move(set));
}

void Korvan::OnDestroy()
{
    if (gameLoadedToken_)
        GameData::gameLoaded.Unsubscribe(gameLoadedToken_);
    // Uses the controller kept at subscription time, and skips the step if the reference no longer
    // yields one.
    if (SkateController* c = grindSource_.Get())
        c->onGrind.Unsubscribe(grindToken_);
    // A second rider object, such as a ghost, must not clear the player's entry.
    if (Instance == this)
        Instance = nullptr;
}

void Korvan::OnEnable()
{
    // The grind and coin bindings are made once and outlast a disable. The crash subscription
    // below is renewed on each enable, because OnDisable drops it.
    if (!enabledOnce_) {
        enabledOnce_ = true;
        grindSource_ = movement_;
        if (movement_)
            grindToken_ = movement_->onGrind.Subscribe([this](bool grinding) { Movement_onGrind(grinding); });
        bindCoinPickups.Invoke(*this, true);
    }
    // Only this rider object's own controller: a ghost's crash must not
    // throw the player's rider (nor the player's crash a ghost's).
    crashToken_ = SkateController::SubscribeOwnCrash(
        movement_, [this](SkateController& c, glm::vec3 v, CrashType type, engine::GameObject* entity) {
            onKorvanCrash(c, v, type, entity);
        });
}

void Korvan::OnDisable()
{
    SkateController::onCrash.Unsubscribe(crashToken_);
    crashToken_ = 0;
}

void Korvan::onKorvanCrash(SkateController& context, const glm::vec3& velocity, CrashType crashType,
                           engine::GameObject* entity)
{
    // Stays zero without an entity or a rigidbody on it or its parents, so the throw then uses the
    // rider's velocity alone.
    glm::vec3 entityVelocity(0.0f);
    if (entity)
        if (engine::Rigidbody* rb = entity->GetComponentInParent<engine::Rigidbody>(true))
            entityVelocity = rb->velocity();
    // A ghost keeps its control, body and board as they are, and touches neither powerups nor run
    // state; only the vehicle part below applies to it.
    if (!bGhost) {
        context.EnableAnimation(false);
        context.EnableMovement(false);
        // Adds what was hit to the rider's own motion: 5 forward against a vehicle coming at 10
        // throws the rider 5 backward.
        const glm::vec3 eject = velocity + entityVelocity;
        if (rider_)
            rider_->Crash(eject, crashType);
        if (board_)
            board_->Crash(eject, crashType);
        cancelAllPowerups.Invoke();
        enterCrashState.Invoke();
        if (rBody)
            rBody->SetDetectCollisions(false);
        notifyCrashed.Invoke(crashType);
    }
    // The hook both sets the handbrake and answers whether the entity is a vehicle. The vehicle is
    // kept so that Revive can release it; any other crash clears the old entry.
    if (entity && vehicleHandbrake.InvokeOr(false, *entity, true)) {
        hitVehicle = entity;
        if (!bGhost && isPlayer())
            SessionTally::Add("vehicles-hit");
    } else
        hitVehicle = nullptr;
}

void Korvan::AdvanceSection()
{
    // The first successful call only picks the start section, without a progress or fall test. If
    // no section exists yet, the next frame tries again.
    if (!currentSection_) {
        isOnStartSection_ = true;
        currentSection_ = firstSection.Invoke();
        return;
    }
    const glm::vec3 pelvis = rider_ && rider_->pelvis ? rider_->pelvis->position() : transform()->position();
    // A loop, since a fast rider may pass several sections in one frame: progress 1.2 moves on,
    // and 0.1 in the next section stops there. On the last section progress may stay above 1.
    while (currentSection_->SectionProgress(pelvis) > 1.0f && currentSection_->nextSection()) {
        isOnStartSection_ = false;
        currentSection_ = currentSection_->nextSection();
    }
    CheckOutOfBounds();
}

void Korvan::CheckOutOfBounds()
{
    // The isCrashed test keeps a rider who goes on falling from crashing again in each frame.
    if (!movement_ || movement_->isCrashed() || !currentSection_)
        return;
    // Measured from the end of the current section, so the limit follows a course that climbs or
    // descends: an end height of 50 puts it at -150.
    if (transform()->position().y < currentSection_->endPoint().y - OUT_OF_BOUND_DISTANCE)
        movement_->Crash(CrashType::OutOfBounds, nullptr);
}

void Korvan::LateUpdate()
{
    AdvanceSection();
}

bool Korvan::BlinkHidden(float remaining)
{
    // Cuts the remaining time into steps of 1/8 s, or 1/16 s in the last second, and hides the
    // body on odd steps. For example, 1.4 s gives 11.2, step 11, hidden; 1.5 s gives step 12,
    // shown.
    const float k = remaining > 1.0f ? 8.0f : 16.0f;
    return (static_cast<int64_t>(std::floor(remaining * k)) & 1) != 0;
}

void Korvan::Update()
{
    if (playingReplay.InvokeOr(false) && cameraTarget && rider_ && rider_->pelvis)
        cameraTarget->SetPosition(rider_->pelvis->position());
    if (rider_) {
        const std::optional<float> remaining = revivePowerupRemaining.Invoke(*this);
        if (remaining && *remaining > 0.0f)
            rider_->Flash(BlinkHidden(*remaining));
    }
}

void Korvan::PickupCoin(const glm::vec3& pickupPosition)
{
    // Every rider object registers this handler, ghosts too: only the
    // player's own rider object counts the coin, so a ghost race counts
    // each coin once.
    Korvan* player = runKorvan.Invoke();
    if (player != this || bGhost)
        return;
    // Without these services the coin is dropped before any sound or count.
    if (!coinServicesReady.InvokeOr(false))
        return;
    // During a performed trick the coin goes to the trick reward, and the method returns before
    // the sound, the collected count and the fly-in.
    if (movement_ && movement_->tricks && movement_->tricks->performedTrick()) {
        if (auto* tricks = dynamic_cast<TrickController*>(movement_->tricks))
            tricks->RewardTrick(1);
        return;
    }
    if (AudioManager::instance)
        AudioManager::instance->PlaySoundEffect(SoundType::CoinPickup);
    GameData::AddCollectedCoin(1);
    showCoinBling.Invoke(pickupPosition);
}

void Korvan::Attach(engine::Transform* target, float time, const glm::vec3& korvanOffset, bool unscaledTime)
{
    transform()->SetParent(target, true);
    if (movement_) {
        // The carrier moves the rider from here on; Detatch turns the movement on again.
        movement_->EnableMovement(false);
        movement_->velocity = glm::vec3(0.0f);
    }
    // An earlier glide must end first, or two tasks would write the same local position.
    StopTask(attachTask_);
    attachTask_ = StartTask(MoveToAttachPoint(time, korvanOffset, unscaledTime));
}

// The offset is taken by value because the coroutine outlives the call; a reference could dangle
// after the first suspension.
engine::Task Korvan::MoveToAttachPoint(float time, glm::vec3 korvanOffset, bool unscaledTime)
{
    const float deck = board_ ? board_->deckHeight() : 0.0f;
    // Lowers the target by the deck height: offset 0 with a deck of 0.2 ends at -0.2.
    const glm::vec3 offset = korvanOffset + glm::vec3(0.0f, -1.0f, 0.0f) * deck;
    const glm::vec3 startPosition = transform()->localPosition() + offset;
    const glm::quat startRotation = transform()->localRotation();
    float remaining = time;
    for (;;) {
        // Sets the exact end pose one step after the time has run out. A time of 0 first passes
        // through the blend once with t = 1, without a division by zero.
        if (remaining < 0.0f) {
            transform()->SetLocalPosition(offset);
            transform()->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
            co_return;
        }
        // Detatch clears the parent but does not stop this task, so a glide with time left ends
        // here.
        if (!transform()->parent())
            co_return;
        remaining -= unscaledTime ? engine::Time::UnscaledDeltaTime() : engine::Time::DeltaTime();
        // Share of the glide done: time 2 with 1.5 remaining gives t = 0.25.
        const float t = time > 0.0f ? std::clamp(1.0f - remaining / time, 0.0f, 1.0f) : 1.0f;
        transform()->SetLocalPosition(startPosition + (offset - startPosition) * t);
        const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
        // A weighted sum of two quaternions is in general not of unit length, hence the normalize
        // before it is used as a rotation.
        glm::quat blended = startRotation * (1.0f - t) + identity * t;
        transform()->SetLocalRotation(glm::normalize(blended));
        co_await engine::NextFrame{};
    }
}

void Korvan::Detatch()
{
    transform()->SetParent(nullptr, true);
    if (movement_)
        movement_->EnableMovement(true);
    // A carrier from another scene took the rider object into its scene.
    if (parentScene && gameObject()->scene() != parentScene)
        engine::SceneManager::MoveGameObjectToScene(gameObject(), *parentScene);
}

void Korvan::Load()
{
    if (rider_)
        rider_->Reset(riderSpawn);
    if (board_)
        board_->Reset(boardSpawn);
    // The skins are loaded only outside a replay, while ConfigureSkin further down runs in both
    // cases and must follow the board's LoadSkin.
    if (!playingReplay.InvokeOr(false)) {
        if (rider_)
            rider_->LoadSkin();
        if (board_)
            board_->LoadSkin();
    }
    if (GameData::UsingSpecialBoard())
        storeSpecialBoardPowerup.Invoke();
    if (board_)
        board_->ConfigureSkin();
    if (movement_) {
        movement_->Load();
        movement_->EnableAnimation(true);
    }
}

// Body and board return to their spawn points first, then the whole object moves to the respawn
// point. A null respawn revives the rider on the spot.
void Korvan::Revive(engine::Transform* respawn)
{
    AttachRider();
    AttachBoard();
    if (respawn)
        transform()->SetPositionAndRotation(respawn->position(), respawn->rotation());
    if (movement_) {
        movement_->Reset();
        movement_->EnableMovement(true);
        movement_->EnableAnimation(true);
    }
    // Without a config this is 0, which lets the powerup use its own duration.
    const float duration = movement_ && movement_->config ? movement_->config->reviveInvulnerabilityTime : 0.0f;
    activateRevivePowerup.Invoke(*this, duration);
    // Undoes the switch-off made in onKorvanCrash.
    if (isPlayer() && rBody)
        rBody->SetDetectCollisions(true);
    // Releases the handbrake set at the crash, and forgets the vehicle so that a later revive
    // leaves it alone.
    if (hitVehicle) {
        vehicleHandbrake.Invoke(*hitVehicle, false);
        hitVehicle = nullptr;
    }
}

// Leaves the carrier first, so that body and board are cleaned up on an object without a parent.
void Korvan::Cleanup()
{
    Detatch();
    if (rider_)
        rider_->Cleanup();
    if (board_)
        board_->Cleanup();
}

void Korvan::AttachRider()
{
    if (rider_)
        rider_->Reset(riderSpawn);
}

void Korvan::AttachBoard()
{
    if (board_)
        board_->Reset(boardSpawn);
}

void Korvan::EnableMovement(bool isMoving)
{
    if (movement_)
        movement_->EnableMovement(isMoving);
}

void Korvan::DetectHazards(bool isEnabled)
{
    if (movement_)
        movement_->enableHazards = isEnabled;
}

void Korvan::Grind(IGrindRail& path, IGrindRail::ApproachDirection approachDirection)
{
    if (!movement_)
        return;
    movement_->BeginGrindMode(path, approachDirection);
    if (isPlayer())
        SessionTally::Add("grinds");
}

void Korvan::Movement_onGrind(bool isGrinding)
{
    // Only the start of a grind throws off what sticks to the rider, at the rider's current
    // velocity; its end is ignored.
    if (isGrinding && rider_ && movement_)
        rider_->EjectAttachments(movement_->velocity);
}

} // namespace korvan
