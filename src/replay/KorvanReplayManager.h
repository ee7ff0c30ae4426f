#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "core/CrashType.h"
#include "engine/base/Event.h"
#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "replay/KorvanReplay.h"

namespace engine {
class GameObject;
}

namespace korvan {

class Korvan;
class SkateController;

// Decides for every run whether it is recorded, whether a stored replay
// drives the player's rider, or whether the player races a stored replay on
// a second, ghost rider while the new run is recorded. It lives on the
// persistent global object, so the replay chosen on a screen survives the
// reload of the game scene; it owns the current and the ghost replay, starts
// and stops their clocks on the run's events, advances them every frame, and
// answers the course, traffic and crash-effect pickups' random choices from
// a replay so that it rebuilds the same run. It also raises the short
// feedback notes the HUD and the replay viewer show.
//
// What the run state machine calls, in a run's order: GetThemeForGhost
// (before loading the game scene), StartRun (after placing the rider and the
// cameras, before the course build), NotifyOnGameStart (run started),
// NotifyOnGameplayStart (the player gains control), NotifyAttachedToBoard
// (after placing a revived rider), NotifyOnRested (the crash is over and no
// revive follows) and NotifyOnGameEnd (leaving the run). Crashes, landings,
// claimed powerups and crash effects arrive through the hooks CallbackSetup
// installs.
class KorvanReplayManager : public engine::Component {
public:
    enum class State : int32_t { Idle = 0, Recording = 1, Playing = 2, Challenging = 3 };

    // The powerup names as a replay's claimed-pickup track indexes them.
    static constexpr std::array<std::string_view, 5> pickupLookupViaInt = {"repel", "magnet", "shrink", "shield",
                                                                          "crasheffect"};
    static constexpr float GHOST_HEAD_START = 0.5f;

    std::shared_ptr<KorvanReplay> current;
    std::shared_ptr<KorvanReplay> ghost;
    State state = State::Idle;
    bool _bChallengeNext = false;
    bool _bReplayNext = false;
    // [0] this run's start note was shown; [1], [2] the ghost-passed note.
    std::array<bool, 3> HaveShownFeedback{};
    std::map<std::string, int, std::less<>> pickupLookupViaString;

    static KorvanReplayManager* _instance;
    // Each feedback note; a note raised while nobody listens is dropped.
    static engine::Event<const std::string&> OnFeedback;

    // What the controller asks of the run (the run state machine installs
    // them; unset: the rider object Korvan::Instance, the intro never over).
    static engine::Hook<Korvan*()> playerKorvan;
    static engine::Hook<bool()> gameStartedAndIntroOver;

    // Adds the controller to the global object and installs its hooks; once.
    static KorvanReplayManager* Create(engine::GameObject& global);
    // The controller; made on an object of its own kept across scene loads
    // when start-up made none.
    static KorvanReplayManager* instance();
    void CallbackSetup();

    static KorvanReplay* currentReplay() { return _instance ? _instance->current.get() : nullptr; }
    static KorvanReplay* ghostReplay() { return _instance ? _instance->ghost.get() : nullptr; }
    static bool bChallengeNext() { return _instance && _instance->_bChallengeNext; }
    static bool bReplayNext() { return _instance && _instance->_bReplayNext; }
    static void SetChallengeNext(bool value) { instance()->_bChallengeNext = value; }
    static void SetReplayNext(bool value) { instance()->_bReplayNext = value; }
    static bool RecordingReplay() { return _instance && _instance->state == State::Recording; }
    static bool PlayingReplay() { return _instance && _instance->state == State::Playing; }
    static bool ChallengingReplay() { return _instance && _instance->state == State::Challenging; }
    bool CurrentIsRecorder() const { return state == State::Recording || state == State::Challenging; }

    // The next run races this replay / watches it.
    static void ChallengeThisReplayNext(std::shared_ptr<KorvanReplay> replay);
    static void ViewThisReplayNext(std::shared_ptr<KorvanReplay> replay);

    // Chooses the run's mode from the next-run flags, then clears them.
    static void StartRun();
    static void SetupChallengeMode();
    static void SetupPlayMode();
    static void SetupRecordMode();

    // ---- the run's events ----
    static void NotifyOnGameStart();
    static void NotifyOnGameplayStart();
    void NotifyOnRested();
    static void NotifyOnGameEnd();
    void PlayerStop();
    void GhostStop();
    void NotifyAttachedToBoard();
    void NotifyCrashed(CrashType typeID);
    static void NotifyGrounded(SkateController& movement, bool grounded);
    // An effect spawn of the given particle type at that pose (the effects manager).
    static void SpawnFx(int typeID, const glm::vec3& position, const glm::quat& rotation);
    static void NotifyHeliGrabStart(Korvan& rider);
    static void NotifyHeliGrabEnd(Korvan& rider);

    // ---- tracks ----
    // A claimed powerup of the live player; "crasheffect" and names outside
    // the table are not stored.
    void AddClaimedPickupToCurrent(std::string_view pickupid, float duration);
    void ApplyClaimedPickup(int pickupid, float duration);
    // A crash effect the player's crash started; "none" is never stored.
    void AddCrashEffectToCurrent(int effect, float duration);
    void AddPickupToCurrent(int id);
    void AddTrafficSeedToCurrent(int id);
    void AddCrashEffectIterToCurrent(int id);
    int HandleGetTrafficSeed();
    int HandleGetCrashEffectIter();
    int HandleGetPickup();
    static void GetWorldBuilderSeed();
    // The theme of the next game scene for a ghost or a watched replay; -1:
    // keep the player's (also for a recorded theme the theme set lacks).
    static int GetThemeForGhost();

    // ---- feedback ----
    void SetFeedbackText(const std::string& msg);
    void ClearFeedbackText();
    void UpdateChallengeFeedbackText();
    void UpdateReplayFeedbackText();

    // Feedback notes, then the replay clocks: after the riders have moved
    // this frame, so a recorded frame holds this frame's pose and a played
    // frame is what is drawn.
    void LateUpdate() override;
    void OnDestroy() override;

private:
    // The shape of every lookup hook: the ghost's value (copied into the
    // recording) in a challenge, the viewed replay's in playback, else -1.
    int Lookup(int (KorvanReplay::*next)(), void (KorvanReplayManager::*record)(int));
    static std::string Translate(const std::string& key);
};

} // namespace korvan
