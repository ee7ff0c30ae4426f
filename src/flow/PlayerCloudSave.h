#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/scene/Component.h"

namespace korvan {

class GameData;

// The player data's copy in the game-services platform's saved games, on
// the global object. The file "savegame" is registered with the cloud save
// at start-up and fetched after each sign-in: a cloud copy saved later than
// the local save replaces the player data (the local file is kept as the
// backup); an older, equal, damaged or oversized one leaves the local save
// as it is, and the cloud copy is brought up to date from it. Every local
// save is written back, at most once per MIN_WRITE_INTERVAL seconds of play:
// a save within the interval waits, and the latest waiting one goes at the
// end of the interval or on the way out; while the player is signed out
// saves wait for the next sign-in. Main thread only.
//
// Cloud file: "KVCS", a format byte (1), the save time (little-endian 64-bit
// 100-ns ticks since 0001-01-01 UTC, the played time the storage resolves
// conflicts by), the record's length (32-bit) and its FNV-1a 64 checksum,
// then the player data record (the save file's content, unencrypted).
class PlayerCloudSave : public engine::Component {
public:
    static constexpr const char* FILE_NAME = "savegame";
    static constexpr double MIN_WRITE_INTERVAL = 60.0;
    // Larger cloud files are refused unread (the record is a few hundred bytes).
    static constexpr size_t MAX_FILE_BYTES = 64 * 1024;
    static constexpr size_t HEADER_BYTES = 4 + 1 + 8 + 4 + 8;

    enum class Outcome { None, Taken, KeptLocal, Refused };

    // Creates the cloud save (before the game services start, so saved
    // games are enabled), registers the player's file and follows the
    // player data's saves. Once; needs the global object and the player data.
    static PlayerCloudSave* Wire();

    static std::vector<uint8_t> Pack(const GameData& data, engine::UtcDateTime savedAt);
    static std::vector<uint8_t> PackRecord(std::span<const uint8_t> record, engine::UtcDateTime savedAt);
    struct Unpacked {
        engine::UtcDateTime savedAt;
        std::vector<uint8_t> record;
    };
    // nullopt (and why) for anything but a whole, intact cloud file.
    static std::optional<Unpacked> Unpack(std::span<const uint8_t> file, std::string* why);

    // What the last fetched cloud copy did to the local save.
    static Outcome lastOutcome() { return lastOutcome_; }
    // A local save waits for the interval to pass.
    static bool WritePending() { return dirty_; }
    // The waiting save goes now, whatever the interval (the quit path).
    static void FlushPending();

    void Update() override;
    void OnDestroy() override;

    static void ResetForTesting();

private:
    static void OnCloudFile(const std::vector<std::vector<uint8_t>>& data);
    static bool WriteBack();

    static inline PlayerCloudSave* instance_ = nullptr;
    static inline bool wired_ = false;
    static inline bool dirty_ = false;
    static inline bool fetchPending_ = false;
    static inline bool resolving_ = false;
    static inline Outcome lastOutcome_ = Outcome::None;
    static inline Outcome fetchOutcome_ = Outcome::None;
    static inline std::optional<double> lastWrite_;
    static inline engine::UtcDateTime localSavedAt_{};
    static inline uint64_t signInToken_ = 0;
};

} // namespace korvan
