#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "platform/SavedGamesPlatform.h"

namespace korvan {

// Named files kept in the game-services platform's saved games: each file
// is registered with a handler for its content, fetched once the player
// signs in (the copy with the longest played time wins a conflict) and
// written back, deleted or resolved by name. A player who declines to sign
// in is reminded once a launch, for the first few launches only.
//
// Dormant: nothing in the start-up creates it, so the game-services
// platform starts without saved games.
class ZindleCloudSave : public engine::Component {
public:
    using Loader = std::function<void(const std::vector<std::vector<uint8_t>>& data)>;

    // Local setting: the reminders given so far; remote setting of the
    // same name: the most a player gets.
    static constexpr const char* NAG_COUNT_SETTING = "cloudsave-nagcount";
    static constexpr int DEFAULT_MAX_SIGN_IN_NAGS = 2;

    static inline bool active = false;
    static inline std::optional<std::map<std::string, Loader>> fileLoaders;
    static inline std::optional<std::map<std::string, platform::SavedGamesPlatform::Metadata>> gpgsFiles;
    static inline bool bSignInNag = true;

    // Adds the component to the global object (none without one), makes
    // both maps, follows the sign-in and sets `active`.
    static ZindleCloudSave* Create();
    // False (and nothing registered) for a name already registered or
    // before Create.
    static bool AddFileHandler(const std::string& filename, Loader handler);
    static int MaxSignInNags();
    static void OnSignin(bool signedIn);
    static void FetchFiles();
    // False for a file not fetched.
    static bool SaveFile(const std::string& filename, const std::vector<uint8_t>& data);
    static bool DeleteFile(const std::string& filename);
    static bool ResolveFile(const std::string& filename, const std::vector<uint8_t>& data)
    {
        return SaveFile(filename, data);
    }

    // Back to a fresh process (tests).
    static void ResetForTesting();

    void OnDestroy() override;

private:
    static inline uint64_t signInToken_ = 0;
};

} // namespace korvan
