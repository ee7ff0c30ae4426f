/*
 * Binds a replay to a rider object. SetupPlayerKorvan prepares the player's own rider for
 * recording or playback, while SetupGhostKorvan clones the player and binds the clone for
 * playback. Both go through SetRecorderTargets, which hands the rider's bodies to the recorders
 * and installs the callbacks that playback events fire. Those callbacks and
 * SetKorvanPhysicsForPlayback work on the shared target pointer, so a rider must be bound before
 * its physics can be switched between riding and crashed.
 */
#include <algorithm>
#include <string>

#include "core/GameData.h"
#include "course/GenerationRules.h"
#include "course/RespawnPoint.h"
#include "course/ThemeInfo.h"
#include "course/WorldBuilder.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "replay/KorvanReplay.h"
#include "rider/Board.h"
#include "rider/InputManager.h"
#include "rider/Korvan.h"
#include "rider/PhysicsTools.h"
#include "rider/Rider.h"
#include "rider/RiderHead.h"
#include "rider/SkateController.h"
#include "world/CrashEffect.h"
#include "world/FXManager.h"

namespace korvan {

// These hooks are static, so all replays share them. Each is tested before it is called here, and
// one that is not installed is skipped.
engine::Hook<void()> KorvanReplay::crashTimescale;
engine::Hook<void()> KorvanReplay::stopMusicAndPlayOutro;
engine::Hook<void()> KorvanReplay::restartMusic;
engine::Hook<void()> KorvanReplay::endGame;
engine::Hook<void(Board&, bool, int, const std::array<uint8_t, 3>&)> KorvanReplay::applyBoardSkin;
engine::Hook<void(int, float)> KorvanReplay::applyClaimedPickup;

namespace {

// The node of `copy` that stands where `node` stands under `original` (the
// same path of names), or null when `node` is not under `original`.
engine::Transform* Counterpart(const engine::Transform* node, const engine::Transform& original,
                               const engine::Transform& copy)
{
    if (!node)
        return nullptr;
    std::string path;
    for (const engine::Transform* t = node; t != &original; t = t->parent()) {
        // Running out of parents before meeting the original means the node lies outside it, so
        // there is no counterpart.
        if (!t)
            return nullptr;
        // The path grows from the leaf upwards: Seat under Body under the original gives "Seat",
        // then "Body/Seat". The original's own name stays out of it, so the copy may be named
        // differently.
        path = path.empty() ? t->gameObject()->name() : t->gameObject()->name() + "/" + path;
    }
    // The path is empty only when the node is the original itself, whose counterpart is the copy's
    // root.
    return path.empty() ? const_cast<engine::Transform*>(&copy) : copy.Find(path);
}

void MarkGhost(Korvan& korvan, bool ghost)
{
    korvan.bGhost = ghost;
    if (korvan.board())
        korvan.board()->ghost = ghost;
    if (korvan.rider())
        korvan.rider()->bGhost = ghost;
}

void SetCollidersEnabled(engine::GameObject& object, bool enabled)
{
    for (engine::Collider* collider : object.GetComponents<engine::Collider>())
        collider->SetEnabled(enabled);
}

} // namespace

void KorvanReplay::SetupPlayerKorvan(Korvan* korvan, bool isRecording, bool isPlaying)
{
    Reset();
    if (isRecording) {
        frameCount = 0;
        frameTimestamps.clear();
        // When isPlaying is set as well, the seed, rule hashes and axiom already in this replay
        // are kept instead of being taken from WorldBuilder.
        if (!isPlaying) {
            worldBuilderInfo.seed = WorldBuilder::rngSeed;
            const auto rules = WorldBuilder::GetRules();
            const auto propRules = WorldBuilder::GetPropRules();
            worldBuilderInfo.SetInfo(rules ? rules->hash : std::string(), propRules ? propRules->hash : std::string());
            const auto found = std::find(LevelAxiom.begin(), LevelAxiom.end(), WorldBuilder::axiom);
            // The axiom is stored as its position in LevelAxiom; one that is not in the table is
            // stored as 0, like the first entry.
            levelAxiomInt = static_cast<uint8_t>(found == LevelAxiom.end() ? 0 : found - LevelAxiom.begin());
        }
        state = State::RECORDING;
        if (const GameData* data = GameData::current.get()) {
            // The clamp keeps the index valid for the per-character arrays below: -1 becomes 0,
            // and CHARACTER_COUNT becomes the last character.
            const int character = std::clamp(data->characterIndex, 0, GameData::CHARACTER_COUNT - 1);
            characterIndex = static_cast<uint8_t>(character);
            for (size_t i = 0; i < costumePartsIndex.size(); ++i)
                costumePartsIndex[i] = static_cast<uint8_t>(data->costumePartsIndex[character][i]);
            const int special = data->specialBoardsIndex[character];
            // Only values above zero select a special board: 3 stores true and 3, while 0 and -1
            // both store false and 0.
            usingSpecialBoard = special > 0;
            specialBoardsIndex = static_cast<uint8_t>(std::max(special, 0));
            boardPartsIndex = {static_cast<uint8_t>(data->deckIndex[character]),
                               static_cast<uint8_t>(data->trucksIndex[character]),
                               static_cast<uint8_t>(data->graphicIndex[character])};
        }
        // The streams must exist before SetRecorderTargets runs below, because it skips a ragdoll
        // recorder that has not been created.
        CreateRecordingStreams();
        AddFxRecordingSystem(FxResult([](int type, const glm::vec3& position, const glm::quat& rotation) {
            // The manager is looked up on each call rather than captured, so the callback follows
            // whichever instance exists then.
            if (FXManager::instance)
                FXManager::instance->CreateFX(type, position, rotation);
        }));
        AddPickupRecordingSystem([](int index, float duration) {
            if (applyClaimedPickup)
                applyClaimedPickup(index, duration);
        });
        CreateCrashEffectRecordingSystem([](int type, float duration) {
            CrashEffect::Activate(static_cast<CrashEffect::Type>(type), duration);
        });
        themeIndex = static_cast<uint8_t>(std::max(ThemeInfo::currentIndex(), 0));
        hooks.jumpHeld = [] { return InputManager::Instance && InputManager::Instance->jump(); };
        hooks.runDistance = [] { return GameData::travelledDistance; };
    } else {
        if (korvan)
            ApplyCostume(*korvan);
        state = State::PLAYBACK;
    }
    if (!korvan)
        return;
    // In playback even the player's own rider object carries the ghost mark; recording clears it.
    MarkGhost(*korvan, !isRecording);
    SetRecorderTargets(*korvan);
    if (!isRecording)
        SetKorvanPhysicsForPlayback(true);
}

void KorvanReplay::SetupGhostKorvan(Korvan& player)
{
    engine::GameObject* copy = engine::Instantiate(player.gameObject());
    ghostKorvan = copy ? copy->GetComponent<Korvan>() : nullptr;
    // A failed copy leaves the state and the bound target as they were.
    if (!ghostKorvan)
        return;
    // The copy's rider and board go back onto the copy's own spawn nodes
    // (the copy knows them only by where they stand): without them the
    // ghost's body would be left standing at the world's origin.
    const engine::Transform& from = *player.transform();
    const engine::Transform& to = *ghostKorvan->transform();
    ghostKorvan->riderSpawn = Counterpart(player.riderSpawn, from, to);
    ghostKorvan->boardSpawn = Counterpart(player.boardSpawn, from, to);
    ghostKorvan->cameraTarget = Counterpart(player.cameraTarget, from, to);
    ghostKorvan->Load();
    // Marking comes after Load so that it reaches the board and rider the ghost has by then, since
    // MarkGhost skips missing ones.
    MarkGhost(*ghostKorvan, true);
    state = State::PLAYBACK;
    SetRecorderTargets(*ghostKorvan);
    SetKorvanPhysicsForPlayback(true);
    ApplyCostume(*ghostKorvan);
}

void KorvanReplay::ApplyCostume(Korvan& korvan)
{
    if (Board* board = korvan.board()) {
        // The recorded board choice is passed on before ConfigureSkin, which runs even when no
        // hook is installed.
        if (applyBoardSkin)
            applyBoardSkin(*board, usingSpecialBoard, specialBoardsIndex, boardPartsIndex);
        board->ConfigureSkin();
    }
    if (Rider* rider = korvan.rider()) {
        rider->Load(std::vector<int32_t>(costumePartsIndex.begin(), costumePartsIndex.end()));
        if (rider->head)
            rider->head->SetCharacterFace(characterIndex);
    }
}

void KorvanReplay::SetRecorderTargets(Korvan& korvan)
{
    target = &korvan;
    Rider* rider = korvan.rider();
    Board* board = korvan.board();
    SkateController* movement = korvan.movement();
    // The ragdoll recorder gets its rider first, because its two roots are read for the next call.
    // Parts the rider lacks are passed as null.
    if (ragdollRecorder && rider)
        ragdollRecorder->SetTargets(*rider);
    SetRecorderTargets(ragdollRecorder ? ragdollRecorder->upperRoot : nullptr,
                       ragdollRecorder ? ragdollRecorder->lowerRoot : nullptr, board ? board->rBody : nullptr,
                       korvan.rBody, movement ? &movement->rawTurnInput : nullptr);

    // The events of playback act on this rider object.
    hooks.setPhysicsForPlayback = [this](bool attached) { SetKorvanPhysicsForPlayback(attached); };
    hooks.crash = [this](CrashType) {
        if (!target)
            return;
        if (Rider* r = target->rider())
            r->transform()->SetParent(nullptr, true);
        if (Board* b = target->board())
            b->Detach();
        // Time scale and music belong to the whole game, so a ghost's crash leaves them alone.
        if (!bGhost()) {
            if (crashTimescale)
                crashTimescale();
            if (stopMusicAndPlayOutro)
                stopMusicAndPlayOutro();
        }
        target->EnableMovement(false);
        if (SkateController* m = target->movement())
            m->SetCrashed(true);
    };
    hooks.revive = [this] {
        if (!target)
            return;
        // The respawn transform is read when the event fires, not when the callback is installed,
        // so the rider returns to the latest point.
        target->Revive(RespawnPoint::lastTransform.Get());
        if (!bGhost() && restartMusic)
            restartMusic();
        if (SkateController* m = target->movement())
            m->SetCrashed(false);
    };
    hooks.endGame = [] {
        if (endGame)
            endGame();
    };
    hooks.setJumpInput = [this](bool held) {
        if (target && target->movement())
            target->movement()->SetJumpingInput(held);
    };
}

// Switches collisions between two sets of bodies. For the player's own replay, attached true lets
// the main body collide and silences the board; attached false does the reverse, with the limbs
// following the board's condition. A ghost has own false, so its board and main body collide in
// neither case.
void KorvanReplay::SetKorvanPhysicsForPlayback(bool attached)
{
    if (!target)
        return;
    const bool own = !bGhost();
    if (Rider* rider = target->rider())
        PhysicsTools::SetLimbState(rider->limbs, true, glm::vec3(0.0f), own && !attached, false);
    if (Board* board = target->board(); board && board->rBody) {
        engine::Rigidbody* body = board->rBody;
        // Leftover speed is cleared and the board is kinematic in both modes, so forces do not
        // move it while the replay drives it.
        body->SetInterpolation(engine::RigidbodyInterpolation::None);
        body->SetDetectCollisions(own && !attached);
        SetCollidersEnabled(*body->gameObject(), own && !attached);
        body->SetVelocity(glm::vec3(0.0f));
        body->SetAngularVelocity(glm::vec3(0.0f));
        body->SetKinematic(true);
    }
    if (engine::Rigidbody* body = target->rBody) {
        body->SetInterpolation(engine::RigidbodyInterpolation::None);
        body->SetDetectCollisions(own && attached);
        body->SetVelocity(glm::vec3(0.0f));
        body->SetAngularVelocity(glm::vec3(0.0f));
        // Unlike the board, the main body stays non-kinematic whether attached or not.
        body->SetKinematic(false);
        SetCollidersEnabled(*body->gameObject(), own && attached);
    }
}

} // namespace korvan
