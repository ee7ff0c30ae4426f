#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/base/Event.h"
#include "engine/base/Hook.h"
#include "replay/BaseRecordingStream.h"
#include "replay/FxRecordingSystem.h"
#include "replay/PickupRecordingSystem.h"
#include "replay/ReplayReader.h"
#include "replay/ReplayWriter.h"

namespace korvan {

// One recorded run in memory: a frame clock that samples the run ten times a
// second of game time, the frame timestamps every stream shares, the
// registered recording streams, the effect list and pickup track, hooks around
// every recorded and played frame, and the framing of the replay file.
//
// Replay time is the engine's game time minus timestampAtStart, so slow
// motion and pause act on recording and playback alike.
//
// The file is: header, one zstd frame with the body, footer, then the
// HMAC-SHA256 of everything before it under the replay key. A full load
// refuses a file whose signature is wrong before any of it, the header
// included, is parsed, and one whose footer is wrong before the body is
// decompressed. A header-only load reads the header alone. Main thread only.
class BaseReplay {
public:
    enum class State { NONE = 0, PLAYBACK = 1, RECORDING = 2 };

    // Why the last load failed.
    enum class Error { None = 0, WrongVersion = 1, OlderVersion = 2, NewerVersion = 3, RulesHashError = 4, Unknown = 5 };

    using Key = std::array<uint8_t, 32>;

    static constexpr int framesPerSecond = 10;
    static constexpr float frameInterval = 0.1f;
    // Frame indexes and counts are stored as unsigned 16-bit numbers, so a
    // recording stops taking frames at this many.
    static constexpr int MAX_FRAMES = 65535;
    static constexpr size_t SIGNATURE_LENGTH = 32;
    // Footer (4 bytes) and signature after the compressed body.
    static constexpr size_t TRAILER_LENGTH = 4 + SIGNATURE_LENGTH;
    // Largest body a file may decompress to.
    static constexpr uint64_t MAX_BODY_SIZE = uint64_t{64} << 20;
    // Largest replay file read from disk.
    static constexpr uintmax_t MAX_FILE_SIZE = uintmax_t{96} << 20;
    // Where a deployment may put its own replay key (64 hexadecimal digits):
    // this environment variable, else this file in the app's data folder.
    static constexpr const char* KEY_ENVIRONMENT_VARIABLE = "KORVAN_REPLAY_KEY";
    static constexpr const char* KEY_FILE_NAME = "replay.key";

    BaseReplay();
    BaseReplay(const BaseReplay&) = delete;
    BaseReplay& operator=(const BaseReplay&) = delete;
    virtual ~BaseReplay();

    std::unique_ptr<FxRecordingSystem> fx;
    std::unique_ptr<PickupRecordingSystem> pickups;
    State state = State::NONE;
    bool IsHeaderOnly = false;
    bool WasDownloaded = false;
    Error lastError = Error::None;
    bool bActive = false;
    std::vector<float> frameTimestamps;
    int frameCount = 0;
    float timestampAtStart = std::numeric_limits<float>::quiet_NaN();
    float timeTillNextFrame = 0.0f;
    // Registered streams, in registration order (not owned).
    std::vector<BaseRecordingStream*> recorderObjects;
    int frameIter = 0;
    engine::Event<> onBeforePlayFrame;
    engine::Event<> onAfterPlayFrame;
    engine::Event<> onAfterPlaybackComplete;
    bool bHasPlayedLastFrame = false;
    engine::Event<> onBeforeRecordFrame;
    engine::Event<> onAfterRecordFrame;

    // ---- clock and streams ----
    // Replay time 0 lies the given seconds before now.
    void Start(float howManySecondsAheadToStart);
    void Stop();
    // Rewinds the clock and the event cursors; frames and streams stay, so a
    // recorded run can be played back after a reset.
    virtual void Reset();
    // The per-frame step (record on the 0.1 s clock, or play).
    void Update();
    void AddRecorder(BaseRecordingStream* recorder);
    int GetCurrentFrameIter() const { return frameIter; }
    float TimeSinceLastFrame() const;
    // Game time minus timestampAtStart.
    float CurrentReplayTime() const;
    void RecordFrame();
    void PlayFrame();
    void CalculateFrameIter();
    // u16 count (read as unsigned), then the timestamps block.
    void ReadTimeStamps(ReplayReader& bin);
    void WriteTimeStamps(ReplayWriter& bin) const;

    // ---- effects and pickups ----
    using FxResult = FxRecordingSystem::Result;
    using FxResultWithVelocity = FxRecordingSystem::ResultWithVelocity;
    void AddFxRecordingSystem(FxResult result);
    void AddFxRecordingSystem(FxResultWithVelocity result);
    void AddFxItem(int type, const glm::vec3& position, const glm::quat& rotation);
    void AddFxItem(int type, const glm::vec3& position, const glm::quat& rotation, const glm::vec3& velocity);
    void ReadFxSystem(ReplayReader& bin);
    void WriteFxSystem(ReplayWriter& bin) const;
    void AddPickupRecordingSystem(PickupRecordingSystem::ApplyClaimedPickup applyClaimedPickup);
    void AddPickup(int type);
    void AddClaimedPickup(int type, float duration);
    void UpdateClaimedPickups();
    void UpdateClaimedPickups(float timestamp);
    virtual int GetNextPickup();
    void ReadPickupSystem(ReplayReader& bin);
    void WritePickupSystem(ReplayWriter& bin) const;

    // ---- errors ----
    Error GetError() const { return lastError; }
    // The translation of "onlinereplays." followed by the error's name.
    std::string GetErrorMsg() const;
    static const char* ErrorName(Error error);

    // ---- file parts (a derived replay writes and reads the content) ----
    virtual void SaveHeader(ReplayWriter& output);
    virtual void SaveFooter(ReplayWriter& output);
    virtual void SaveData(ReplayWriter& output);
    virtual bool LoadHeader(ReplayReader& bin, int& versionMajor, int& versionMinor);
    virtual bool LoadFooter(ReplayReader& bin, int versionMajor, int versionMinor);
    virtual bool LoadData(ReplayReader& bin, int versionMajor, int versionMinor);

    // ---- the file ----
    // Writes the whole file at the stream's position; throws on failure.
    void SaveDataToStream(std::ostream& outStream);
    // The whole file; nullopt when saving fails (reported).
    std::optional<std::vector<uint8_t>> SaveDataToMemory();
    // Writes a temporary file beside the target and moves it into place, so
    // a failed save leaves an existing file as it was. False on failure (reported).
    bool SaveDataToPath(const std::filesystem::path& filePath);
    // Reads a file held in memory; throws ReplayReader::Error and
    // ZindleCompression::Error for data that ends early or does not
    // decompress. With loadHeaderOnly only the header is read, so the first
    // bytes of a file are enough.
    bool LoadData(std::span<const uint8_t> input, bool loadHeaderOnly);
    // The same, never throwing: errors are reported and give false.
    bool LoadDataFromMemory(std::span<const uint8_t> buffer, bool loadHeaderOnly);
    // False when the file does not exist or is larger than MAX_FILE_SIZE.
    bool LoadDataFromPath(const std::filesystem::path& filePath, bool loadHeaderOnly);
    bool LoadDataFromResources(std::string_view filePath, bool loadHeaderOnly);

    // The signature key, a new array per call. Its value is a setting: the
    // environment variable or key file named above, else the shipped default.
    static Key GetCryptoKey();
    // Replaces the key for the rest of the process.
    static void SetCryptoKey(const Key& key);
    // Back to the configured key.
    static void ResetCryptoKey();
    // HMAC-SHA256 of the bytes under the replay key.
    static std::array<uint8_t, SIGNATURE_LENGTH> Sign(std::span<const uint8_t> data);

    // Where errors caught by the file wrappers go (the crash-report service).
    static engine::Hook<void(const std::exception&)> exceptionReporter;
    // Translates a text key (the translation service); the key itself when unset.
    static engine::Hook<std::string(const std::string&)> translator;
    // Where replays read game time and the scaled frame time: the engine's
    // clock unless replaced (tests and tools).
    static engine::Hook<float()> gameTimeSource;
    static engine::Hook<float()> frameTimeSource;

protected:
    static float GameTime();
    static float FrameTime();
    static void Report(const std::exception& e);
};

} // namespace korvan
