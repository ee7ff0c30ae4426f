/*
 * Switches a run between recording, watching a replay and racing a ghost, and routes the game's
 * events to the replay concerned. A queued replay is first read by the course and theme queries,
 * then StartRun turns the request into a state and clears it, so those queries must come before
 * StartRun. The start notifications set the replay clocks going, LateUpdate advances them, and
 * NotifyOnGameEnd closes the streams and returns to idle. In a race two replays are live: the
 * ghost supplies recorded values while the current one records the new run.
 */
#include "replay/KorvanReplayManager.h"

#include "core/SessionTally.h"

#include "core/GameData.h"
#include "core/Global.h"
#include "course/ThemeInfoSet.h"
#include "course/WorldBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "rider/Korvan.h"
#include "rider/Rider.h"
#include "rider/SkateController.h"
#include "world/CrashEffect.h"
#include "world/CrashEffectPickup.h"
#include "world/PowerupManager.h"
#include "world/VehicleSpawner.h"

namespace korvan {

KorvanReplayManager* KorvanReplayManager::_instance = nullptr;
engine::Event<const std::string&> KorvanReplayManager::OnFeedback;
engine::Hook<Korvan*()> KorvanReplayManager::playerKorvan;
engine::Hook<bool()> KorvanReplayManager::gameStartedAndIntroOver;

namespace {

// The hook wins whenever it is set, even if it returns null; the rider singleton is used only
// while no hook is installed.
Korvan* Player()
{
    if (KorvanReplayManager::playerKorvan)
        return KorvanReplayManager::playerKorvan();
    return Korvan::Instance;
}

} // namespace

// Repeated calls return the existing manager, so the game-wide hooks are installed once per live
// instance.
KorvanReplayManager* KorvanReplayManager::Create(engine::GameObject& global)
{
    if (_instance)
        return _instance;
    _instance = global.AddComponent<KorvanReplayManager>();
    _instance->CallbackSetup();
    return _instance;
}

// Makes the manager on first use, on the global object if there is one, otherwise on an object of
// its own that outlives scene changes. The end-of-run, grounded, effect and heli notifications
// read _instance instead, so they never create a manager.
KorvanReplayManager* KorvanReplayManager::instance()
{
    if (_instance)
        return _instance;
    if (Global* global = Global::instance())
        return Create(*global->gameObject());
    engine::GameObject* object = engine::GameObject::Create("KorvanReplayManager");
    engine::Object::DontDestroyOnLoad(object);
    return Create(*object);
}

// Several of these hooks capture this, so each one set here must also be cleared in OnDestroy, or
// it would call into a destroyed manager.
void KorvanReplayManager::CallbackSetup()
{
    WorldBuilder::GetRNGSeed.Set([] { GetWorldBuilderSeed(); });
    CrashEffectPickup::HandleGetCrashEffectIter.Set([this] { return HandleGetCrashEffectIter(); });
    CrashEffectPickup::AddCrashEffectIterToCurrent.Set([this](int id) { AddCrashEffectIterToCurrent(id); });
    VehicleSpawner::onGetSeed.Set([this] { return HandleGetTrafficSeed(); });
    VehicleSpawner::onSetSeed.Set([this](int32_t seed) { AddTrafficSeedToCurrent(seed); });
    Korvan::notifyCrashed.Set([this](CrashType type) { NotifyCrashed(type); });
    Korvan::playingReplay.Set([] { return PlayingReplay(); });
    SkateController::notifyGrounded.Set([](SkateController& movement, bool grounded) {
        NotifyGrounded(movement, grounded);
    });
    PowerupManager::addClaimedPickupToCurrent.Set([this](const std::string& id, float duration) {
        AddClaimedPickupToCurrent(id, duration);
    });
    // The rider reports only the effect type, so the duration stored with it is that type's
    // default.
    Rider::recordCrashEffect.Set([this](int32_t effect) {
        AddCrashEffectToCurrent(effect, CrashEffect::DefaultDuration(static_cast<CrashEffect::Type>(effect)));
    });
    KorvanReplay::applyClaimedPickup.Set([this](int index, float duration) { ApplyClaimedPickup(index, duration); });
    // The reverse table is rebuilt from the index table so the two agree: a replay stores the
    // index, while the powerup manager speaks in names.
    pickupLookupViaString.clear();
    for (size_t i = 0; i < pickupLookupViaInt.size(); ++i)
        pickupLookupViaString.emplace(std::string(pickupLookupViaInt[i]), static_cast<int>(i));
}

void KorvanReplayManager::OnDestroy()
{
    // A second manager being destroyed must not clear the hooks that belong to the live one.
    if (_instance != this)
        return;
    _instance = nullptr;
    WorldBuilder::GetRNGSeed.Clear();
    CrashEffectPickup::HandleGetCrashEffectIter.Clear();
    CrashEffectPickup::AddCrashEffectIterToCurrent.Clear();
    VehicleSpawner::onGetSeed.Clear();
    VehicleSpawner::onSetSeed.Clear();
    Korvan::notifyCrashed.Clear();
    Korvan::playingReplay.Clear();
    SkateController::notifyGrounded.Clear();
    PowerupManager::addClaimedPickupToCurrent.Clear();
    Rider::recordCrashEffect.Clear();
    KorvanReplay::applyClaimedPickup.Clear();
}

// A null replay still sets the request; the course then gets a new seed and SetupChallengeMode
// leaves the run as a plain recording. The two request flags are kept exclusive here and in
// ViewThisReplayNext.
void KorvanReplayManager::ChallengeThisReplayNext(std::shared_ptr<KorvanReplay> replay)
{
    KorvanReplayManager* self = instance();
    self->ghost = std::move(replay);
    if (self->ghost)
        self->ghost->Reset();
    self->_bChallengeNext = true;
    self->_bReplayNext = false;
}

// The watched replay takes the place of the current one, so this manager gives up its share of the
// last recorded run.
void KorvanReplayManager::ViewThisReplayNext(std::shared_ptr<KorvanReplay> replay)
{
    KorvanReplayManager* self = instance();
    self->current = std::move(replay);
    if (self->current)
        self->current->Reset();
    self->_bChallengeNext = false;
    self->_bReplayNext = true;
}

void KorvanReplayManager::StartRun()
{
    KorvanReplayManager* self = instance();
    if (self->_bChallengeNext) {
        SetupChallengeMode();
    } else {
        if (self->_bReplayNext)
            SetupPlayMode();
        else
            SetupRecordMode();
        // A run that is not a race lets go of the ghost left from an earlier race.
        self->ghost.reset();
    }
    self->ClearFeedbackText();
    // Requests last for one run; without a new one the next StartRun records.
    self->_bChallengeNext = false;
    self->_bReplayNext = false;
}

void KorvanReplayManager::SetupRecordMode()
{
    KorvanReplayManager* self = instance();
    self->state = State::Recording;
    // Each recorded run gets a new replay object, so a previous run still shared elsewhere is not
    // overwritten.
    self->current = std::make_shared<KorvanReplay>();
    self->current->SetupPlayerKorvan(Player(), true, false);
}

void KorvanReplayManager::SetupPlayMode()
{
    KorvanReplayManager* self = instance();
    // A watch request without a replay falls back to a recorded run.
    if (!self->current) {
        SetupRecordMode();
        return;
    }
    self->state = State::Playing;
    if (self->current->WasDownloaded)
        SessionTally::Add("shared-replays-watched");
    // Not recording marks the player's own rider as a ghost, which is what the heli grab
    // notifications test for.
    self->current->SetupPlayerKorvan(Player(), false, false);
}

void KorvanReplayManager::SetupChallengeMode()
{
    KorvanReplayManager* self = instance();
    // The new run is recorded as usual first; the state moves on from Recording to Challenging
    // only if there is a ghost to race.
    SetupRecordMode();
    if (!self->ghost)
        return;
    if (Korvan* player = Player())
        self->ghost->SetupGhostKorvan(*player);
    self->state = State::Challenging;
    if (self->ghost->WasDownloaded)
        SessionTally::Add("shared-replays-raced");
}

// Starts playback, and in a race the recording too. A plain recording is started by
// NotifyOnGameplayStart instead.
void KorvanReplayManager::NotifyOnGameStart()
{
    KorvanReplayManager* self = instance();
    if (self->state == State::Playing && self->current) {
        self->current->Start(0.0f);
    } else if (self->state == State::Challenging) {
        // The ghost's clock starts at the head start value while the player's starts at zero.
        self->ghost->Start(GHOST_HEAD_START);
        if (self->ghost->ghostKorvan && self->ghost->ghostKorvan->movement())
            self->ghost->ghostKorvan->movement()->EnableMovement(true);
        self->current->Start(0.0f);
    }
}

void KorvanReplayManager::NotifyOnGameplayStart()
{
    KorvanReplayManager* self = instance();
    if (!self->CurrentIsRecorder() || !self->current)
        return;
    self->current->Start(0.0f);
    // The first toggle marks the rider as riding, and it comes after Start because toggles carry
    // the replay time. An odd count means attached: 1 is the start, 2 a crash, 3 a revive.
    self->NotifyAttachedToBoard();
}

// Only the first rest counts, since the end time begins at -1. A rest at 42.5 stores 42.5, and one
// at 43 then finds a value that is not negative and changes nothing.
void KorvanReplayManager::NotifyOnRested()
{
    if (CurrentIsRecorder() && current && current->endOfReplayTimestamp < 0.0f)
        current->endOfReplayTimestamp = current->CurrentReplayTime();
}

// The open stream ranges are closed before the replays stop, and the state becomes Idle last
// because the steps above still read it. The current replay is kept, so the finished run can still
// be saved or watched.
void KorvanReplayManager::NotifyOnGameEnd()
{
    KorvanReplayManager* self = _instance;
    if (!self)
        return;
    if (self->CurrentIsRecorder() && self->current)
        self->current->DeactivateRecorders();
    if (self->state != State::Idle)
        self->PlayerStop();
    if (self->state == State::Challenging)
        self->GhostStop();
    self->state = State::Idle;
}

void KorvanReplayManager::PlayerStop()
{
    if (current)
        current->Stop();
}

void KorvanReplayManager::GhostStop()
{
    if (ghost)
        ghost->Stop();
}

void KorvanReplayManager::NotifyAttachedToBoard()
{
    if (CurrentIsRecorder() && current)
        current->ToggleDetachedFromBoard();
}

void KorvanReplayManager::NotifyCrashed(CrashType typeID)
{
    if (CurrentIsRecorder() && current)
        current->ToggleDetachedFromBoard(typeID);
}

void KorvanReplayManager::NotifyGrounded(SkateController& movement, bool)
{
    KorvanReplayManager* self = _instance;
    if (!self || !self->CurrentIsRecorder() || !self->current || !self->current->target)
        return;
    // The hook is shared by all skate controllers, so the sender is compared with the recorded
    // rider's own controller; a ghost landing must not add frames to the player's recording. The
    // grounded flag itself is not used.
    if (self->current->target->movement() == &movement)
        self->current->OnGrounded();
}

// Only records the effect in the current replay; nothing is spawned here.
void KorvanReplayManager::SpawnFx(int typeID, const glm::vec3& position, const glm::quat& rotation)
{
    KorvanReplayManager* self = _instance;
    if (self && self->CurrentIsRecorder() && self->current)
        self->current->AddFxItem(typeID, position, rotation);
}

// While a replay is watched, the body stream would keep overwriting the rider's position during
// the grab, so its results are switched off until NotifyHeliGrabEnd. Being both ghost and player
// singles out the watched rider.
void KorvanReplayManager::NotifyHeliGrabStart(Korvan& rider)
{
    KorvanReplayManager* self = _instance;
    if (self && self->state == State::Playing && rider.bGhost && rider.isPlayer() && self->current)
        self->current->SetKorvanRecorderResults(false);
}

void KorvanReplayManager::NotifyHeliGrabEnd(Korvan& rider)
{
    KorvanReplayManager* self = _instance;
    if (self && self->state == State::Playing && rider.bGhost && rider.isPlayer() && self->current)
        self->current->SetKorvanRecorderResults(true);
}

void KorvanReplayManager::AddClaimedPickupToCurrent(std::string_view pickupid, float duration)
{
    // The powerup at index 4 is deliberately left out of the recording.
    if (!current || pickupid == pickupLookupViaInt[4])
        return;
    // A name outside the table is skipped: storing -1 would make a file
    // whose claim indexes nothing.
    const auto found = pickupLookupViaString.find(pickupid);
    if (found == pickupLookupViaString.end())
        return;
    current->AddClaimedPickup(found->second, duration);
}

void KorvanReplayManager::ApplyClaimedPickup(int pickupid, float duration)
{
    // The index can come from a replay file, so it is checked before the cast; -1 would otherwise
    // turn into a huge table position.
    if (pickupid < 0 || pickupid >= static_cast<int>(pickupLookupViaInt.size()) || !PowerupManager::instance)
        return;
    PowerupManager::instance->ActivatePowerup(std::string(pickupLookupViaInt[static_cast<size_t>(pickupid)]), duration);
}

// Types outside 0 to 3 are dropped, which keeps the track within the range a read file is held to.
void KorvanReplayManager::AddCrashEffectToCurrent(int effect, float duration)
{
    if (!current || effect < 0 || effect >= KorvanReplay::CRASH_EFFECT_TYPE_COUNT)
        return;
    current->AddCrashEffectPickup(effect, duration);
}

void KorvanReplayManager::AddPickupToCurrent(int id)
{
    if (current && id >= 0)
        current->AddPickup(id);
}

void KorvanReplayManager::AddTrafficSeedToCurrent(int id)
{
    if (CurrentIsRecorder() && current)
        current->AddTrafficSeed(id);
}

void KorvanReplayManager::AddCrashEffectIterToCurrent(int id)
{
    if (CurrentIsRecorder() && current && id >= 0 && id < KorvanReplay::CRASH_EFFECT_START_COUNT)
        current->AddCrashEffectIter(id);
}

// Takes the next recorded value through one member pointer and, in a race, stores it through the
// other, so the new recording holds the same values as the ghost it was raced against. If the
// ghost yields 7, then 7 is recorded and returned; once it runs out, -1 is returned and nothing is
// recorded. The request flags count as well as the state, so course building before StartRun
// already draws from the queued replay. Each call uses up a value.
int KorvanReplayManager::Lookup(int (KorvanReplay::*next)(), void (KorvanReplayManager::*record)(int))
{
    if ((state == State::Challenging || _bChallengeNext) && ghost) {
        const int value = ((*ghost).*next)();
        if (value >= 0)
            (this->*record)(value);
        return value;
    }
    if ((state == State::Playing || _bReplayNext) && current)
        return ((*current).*next)();
    return -1;
}

int KorvanReplayManager::HandleGetTrafficSeed()
{
    return Lookup(&KorvanReplay::GetNextTrafficSeed, &KorvanReplayManager::AddTrafficSeedToCurrent);
}

int KorvanReplayManager::HandleGetCrashEffectIter()
{
    return Lookup(&KorvanReplay::GetCrashEffectIter, &KorvanReplayManager::AddCrashEffectIterToCurrent);
}

int KorvanReplayManager::HandleGetPickup()
{
    return Lookup(&KorvanReplay::GetNextPickup, &KorvanReplayManager::AddPickupToCurrent);
}

// Gives the course builder the queued replay's seed, rules hashes and level axiom so that the same
// course is built. It looks only at the request flags, and without a queued replay it asks for a
// fresh seed.
void KorvanReplayManager::GetWorldBuilderSeed()
{
    KorvanReplay* replay = nullptr;
    if (bChallengeNext())
        replay = _instance->ghost.get();
    else if (bReplayNext())
        replay = _instance->current.get();
    if (!replay) {
        WorldBuilder::NewRunSeed();
        return;
    }
    WorldBuilder::rngSeed = replay->worldBuilderInfo.seed;
    const auto& info = replay->worldBuilderInfo;
    // A replay that holds no hash resets the builder's value, so a hash left from an earlier run
    // does not carry over.
    WorldBuilder::rulesHash = info.rulesHash.empty() ? std::nullopt : std::optional<std::string>(info.rulesHash);
    WorldBuilder::propRulesHash =
        info.propRulesHash.empty() ? std::nullopt : std::optional<std::string>(info.propRulesHash);
    WorldBuilder::axiom = std::string(replay->levelAxiom());
}

// Serves watched replays as well as ghosts. It returns -1 when nothing is queued or the index is
// not in the loaded theme set: with 5 themes, index 4 is returned and index 5 gives -1.
int KorvanReplayManager::GetThemeForGhost()
{
    const KorvanReplay* replay = nullptr;
    if (bChallengeNext())
        replay = _instance->ghost.get();
    else if (bReplayNext())
        replay = _instance->current.get();
    if (!replay)
        return -1;
    const ThemeInfoSet* set = ThemeInfoSet::instance();
    if (!set || replay->themeIndex >= set->Count())
        return -1;
    return replay->themeIndex;
}

std::string KorvanReplayManager::Translate(const std::string& key)
{
    return BaseReplay::translator ? BaseReplay::translator(key) : key;
}

void KorvanReplayManager::SetFeedbackText(const std::string& msg)
{
    if (!OnFeedback.Empty())
        OnFeedback.Invoke(msg);
}

// Forgets which messages were shown, so each run can show them again.
void KorvanReplayManager::ClearFeedbackText()
{
    HaveShownFeedback = {};
}

void KorvanReplayManager::UpdateChallengeFeedbackText()
{
    if (!ghost || !gameStartedAndIntroOver || !gameStartedAndIntroOver())
        return;
    // A ghost still carrying the default name is treated as the player's own; otherwise the name
    // replaces the first "{0}" in the translated text, if there is one.
    auto note = [this](const char* own, const char* other) {
        if (ghost->UsingDefaultName())
            return Translate(own);
        std::string text = Translate(other);
        if (const size_t at = text.find("{0}"); at != std::string::npos)
            text.replace(at, 3, ghost->name);
        return text;
    };
    if (!HaveShownFeedback[0]) {
        SetFeedbackText(note("ghosts.yourghost.start", "ghosts.player.start"));
        HaveShownFeedback[0] = true;
    }
    // The distance must be strictly greater: against a ghost of 500, reaching 500 shows nothing
    // and 500.1 shows the message, once per run.
    if (!HaveShownFeedback[1] && GameData::travelledDistance > ghost->distance) {
        SetFeedbackText(note("ghosts.yourghost.defeated", "ghosts.player.defeated"));
        HaveShownFeedback[1] = HaveShownFeedback[2] = true;
    }
}

// Uses the same first slot as the race's start message; the two do not clash because a run is
// either watched or raced.
void KorvanReplayManager::UpdateReplayFeedbackText()
{
    if (!gameStartedAndIntroOver || !gameStartedAndIntroOver() || HaveShownFeedback[0])
        return;
    SetFeedbackText(Translate("ghosts.replay"));
    HaveShownFeedback[0] = true;
}

void KorvanReplayManager::LateUpdate()
{
    switch (state) {
    case State::Idle:
        return;
    case State::Recording:
        if (current)
            current->Update();
        return;
    case State::Playing:
        UpdateReplayFeedbackText();
        if (current)
            current->Update();
        return;
    // A race advances both replays in the same frame, the ghost's playback first and then the
    // player's recording.
    case State::Challenging:
        UpdateChallengeFeedbackText();
        if (ghost)
            ghost->Update();
        if (current)
            current->Update();
        return;
    }
}

} // namespace korvan
