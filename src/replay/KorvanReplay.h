#pragma once

#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/CrashType.h"
#include "course/WorldBuilderRecordingInfo.h"
#include "engine/base/Hook.h"
#include "replay/BaseReplay.h"
#include "replay/GenericRecordingStream.h"
#include "replay/PickupRecordingSystem.h"
#include "replay/RiderRecordingStream.h"
#include "replay/RigidBodyRecordingStream.h"

namespace korvan {

class Board;
class Korvan;

// The game's recorded run: what a replay holds to rebuild the same course,
// traffic and rider (course record, theme, rider character, costume and
// board), its event tracks (attach/detach and jump toggles, crash types,
// traffic seeds, crash effects) and its streams, and the header, body and
// footer of the replay file.
//
// Header 2.4: magic, u16 major 2, u16 minor 4, u32 save time, course record,
// theme, distance, end time, character, the costume parts (count 4) and the
// special board or the board parts (count 3): 104 bytes with 32-digit rules
// hashes and board parts. Versions 2.0 to 2.4 are read.
//
// Body: level axiom index (from 2.3), frame count, traffic seeds, detach
// toggles, jump toggles, crash types, frame timestamps, then every registered
// stream in registration order (the motion streams, then steering), the
// effect list, the powerup track and (from 2.2) the crash-effect track.
class KorvanReplay : public BaseReplay {
public:
    static constexpr uint32_t MAGIC_NONCE = 0xF0F0FAFF;
    static constexpr int VERSION_MAJOR = 2;
    static constexpr int VERSION_MINOR = 4;
    static constexpr int COSTUME_PART_COUNT = 4;
    static constexpr int BOARD_PART_COUNT = 3;
    static constexpr std::string_view DefaultGhostName = "Ghost";
    static constexpr std::array<std::string_view, 2> LevelAxiom = {"Level", "Level_Easy"};
    // What the event tracks index, as a read file is held to: the powerup
    // claims index the five-entry powerup name table, the crash-effect claims
    // name a crash-effect type (0..3), and the crash-effect pickups' start
    // values index the five-step effect cycle.
    static constexpr int POWERUP_COUNT = 5;
    static constexpr int CRASH_EFFECT_TYPE_COUNT = 4;
    static constexpr int CRASH_EFFECT_START_COUNT = 5;

    // The steering track samples and drives the board controller's raw turn input.
    using SteeringStream = GenericRecordingStream<float, float>;

    KorvanReplay();
    ~KorvanReplay() override;

    std::string name{DefaultGhostName};
    uint8_t themeIndex = 0;
    float distance = 0.0f;
    float endOfReplayTimestamp = -1.0f;
    WorldBuilderRecordingInfo worldBuilderInfo;
    uint8_t characterIndex = 0;
    std::array<uint8_t, COSTUME_PART_COUNT> costumePartsIndex{};
    std::array<uint8_t, BOARD_PART_COUNT> boardPartsIndex{};
    uint8_t specialBoardsIndex = 0;
    bool usingSpecialBoard = false;
    std::unique_ptr<RiderRecordingStream> ragdollRecorder;
    std::unique_ptr<RigidBodyRecordingStream> boardRecorder;
    std::unique_ptr<RigidBodyRecordingStream> korvanRecorder;
    std::unique_ptr<SteeringStream> steeringRecorder;
    std::vector<int> trafficSeeds;
    std::vector<float> toggleDetachedFromBoard;
    std::vector<int> deathes;
    std::vector<float> toggleJumpInput;
    std::unique_ptr<PickupRecordingSystem> crashEffects;
    uint8_t levelAxiomInt = 0;
    bool bTorsoRested = false;
    int trafficSeedCurrent = 0;
    int toggleDetachedFromBoardCurrent = 0;
    int toggleJumpInputCurrent = 0;

    bool UsingDefaultName() const { return name == DefaultGhostName; }
    std::string_view levelAxiom() const { return LevelAxiom[levelAxiomInt < LevelAxiom.size() ? levelAxiomInt : 0]; }
    bool bAttachedToBoard() const { return toggleDetachedFromBoardCurrent % 2 == 1; }

    // Bytes a header-only download fetches.
    static int GetHeaderLength() { return 104; }

    void Reset() override;

    // The steering stream with room for numFrames samples (0: the default),
    // registered with the replay.
    void CreateRagdollRecorder(int numFrames);
    void CreateBoardRecorder(int numFrames);
    void CreateKorvanRecorder(int numFrames);
    void CreateSteeringRecorder(int numFrames);
    // All four streams with room for two minutes (the ragdoll 30 s), in file
    // order: ragdoll, board, body, steering.
    void CreateRecordingStreams();
    // Binds the streams to a rider's parts: the rider body's two halves, the
    // board's body, the rider object's own body and the raw turn input, each
    // interpolated as a spline and never handed back to physics by the stream.
    void SetRecorderTargets(engine::Rigidbody* upperBody, engine::Rigidbody* lowerBody, engine::Rigidbody* board,
                            engine::Rigidbody* body, float* turnInput);

    // ---- recording events ("now" is the replay time) ----
    // A start, crash or revive: the two frames taken at the same time close
    // the streams switched off and open those switched on (riding: body and
    // steering; crashed: ragdoll and board).
    void ToggleDetachedFromBoard();
    void ToggleDetachedFromBoard(CrashType deathType);
    // Closes every stream's open range before the replay is kept or written.
    void DeactivateRecorders();
    // An extra frame when more than 0.05 s passed since the last one.
    void OnGrounded();
    // The body stream applies its frames (or, switched off, leaves the body to the scene).
    void SetKorvanRecorderResults(bool enabled);
    void CreateCrashEffectRecordingSystem(PickupRecordingSystem::ApplyClaimedPickup activate = nullptr);

    void AddTrafficSeed(int i);
    // The next recorded seed, advancing; -1 once they run out.
    int GetNextTrafficSeed();
    void AddJumpToggle();
    void AddCrashEffectPickup(int type, float duration);
    void UpdateCrashEffectPickups();
    int GetCrashEffectIter();
    void AddCrashEffectIter(int iter);

    // ---- file parts ----
    using BaseReplay::LoadData;
    void SaveHeader(ReplayWriter& output) override;
    void SaveFooter(ReplayWriter& output) override;
    void SaveData(ReplayWriter& output) override;
    void WriteCrashEffectSystem(ReplayWriter& output) const;
    bool LoadHeader(ReplayReader& bin, int& versionMajor, int& versionMinor) override;
    bool LoadHeader_v1(ReplayReader& bin);
    bool LoadHeader_v2(ReplayReader& bin, int versionMinor);
    bool LoadFooter(ReplayReader& bin, int versionMajor, int versionMinor) override;
    bool LoadData(ReplayReader& bin, int versionMajor, int versionMinor) override;
    void ReadCrashEffectSystem(ReplayReader& bin);

    // ---- the rider object ----
    // Binds the replay to the run's player rider object. Recording (unless
    // also playing) takes the course record, level axiom, theme, character,
    // costume and board and makes the streams and event tracks; playback
    // dresses the rider as recorded. The rider is marked a ghost exactly
    // when not recording; the streams follow its parts. Without a rider
    // object (none placed yet) only the replay's own side is set up.
    void SetupPlayerKorvan(Korvan* korvan, bool isRecording, bool isPlaying);
    // A copy of the player's rider object, loaded and marked a ghost, driven
    // by this replay and dressed as recorded; owned by its scene.
    void SetupGhostKorvan(Korvan& player);
    void ApplyCostume(Korvan& korvan);
    void SetRecorderTargets(Korvan& korvan);
    // Rider physics for playback: a ghost never collides; the viewed rider
    // collides with its body while riding and with its limbs and board after a crash.
    void SetKorvanPhysicsForPlayback(bool attached);
    Korvan* ghostKorvan = nullptr;
    Korvan* target = nullptr;

    // What the replay asks of the run while it plays (the run state machine
    // and the audio install them; unset ones do nothing).
    static engine::Hook<void()> crashTimescale;
    static engine::Hook<void()> stopMusicAndPlayOutro;
    static engine::Hook<void()> restartMusic;
    static engine::Hook<void()> endGame;
    // Dresses a board: the special board or the three parts.
    static engine::Hook<void(Board&, bool special, int specialIndex, const std::array<uint8_t, 3>& parts)>
        applyBoardSkin;
    // Re-activates a claimed powerup of a viewed replay (the controller).
    static engine::Hook<void(int index, float duration)> applyClaimedPickup;

    // ---- playback ----
    // Fires the attach/detach toggles strictly before now.
    void UpdateDetachedFromBoard(float now);
    // Flips the played jump input for every jump toggle strictly before now.
    void UpdateJumpToggled(float now);
    // Whether this replay drives a ghost rider (it then changes nothing of the run).
    bool bGhost() const { return ghost || ghostKorvan != nullptr; }
    void SetGhost(bool isGhost) { ghost = isGhost; }

    // What the replay does to the game and the rider it drives. The replay's
    // owner binds them to the run state machine and the rider object; unset
    // ones do nothing.
    struct PlaybackHooks {
        // Rider physics for playback: attached (riding) or crashed.
        std::function<void(bool attached)> setPhysicsForPlayback;
        // The k-th toggle, k > 1: a crash (with its type) or a revive.
        std::function<void(CrashType type)> crash;
        std::function<void()> revive;
        // The played run has passed its end.
        std::function<void()> endGame;
        // The played jump input and the recorder's source of it.
        std::function<void(bool held)> setJumpInput;
        std::function<bool()> jumpHeld;
        // The run's distance so far, for the distance kept in the header.
        std::function<float()> runDistance;
    };
    PlaybackHooks hooks;

    // The save time written into headers (whole seconds since 1970 UTC):
    // the game's calendar clock unless replaced.
    static engine::Hook<uint32_t()> saveTimeSource;

protected:
    // Makes the streams of a replay being read, with their default room, and
    // registers them in file order: the motion streams, then steering.
    virtual void CreateRecorders();

    // Whether the character, costume and board values index their tables.
    bool IndexesInRange() const;

private:
    bool ghost = false;
    bool jumpInput = false;
    void AfterRecordFrame();
    void BeforePlayFrame();
    void AfterPlayFrame();
    bool ReadCourseRecord(ReplayReader& bin);
    bool ReadCostumeAndBoard(ReplayReader& bin);
};

} // namespace korvan
