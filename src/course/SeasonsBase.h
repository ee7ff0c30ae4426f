#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/Clock.h"

namespace korvan {

class SeasonsObjectBase;

// Dated seasonal events, switched on and off by the device's local date and
// time. Each season has two kinds of hooks:
// - set-up and teardown run every time the season turns active or inactive
//   in this program run;
// - start and end run once per season over all program runs: the start hook
//   when the season is first seen active, the end hook once after it is
//   over. A local setting named after the season guards them (1 once the
//   start hook has completed, deleted once the end hook has).
// Main thread only.
class SeasonsBase {
public:
    // Called by a start or end hook once its work is done (at once or later).
    using Completion = std::function<void()>;
    using SeasonHook = std::function<void(Completion done)>;

    class Season : public std::enable_shared_from_this<Season> {
    public:
        Season() = default;
        Season(std::string name, engine::LocalDateTime startTime, engine::LocalDateTime endTime, bool hasPresents,
               SeasonHook startSeason, SeasonHook endSeason, std::function<void()> onSetup,
               std::function<void()> onTeardown);

        // The window, in local wall-clock time: active while start < now < end.
        engine::LocalDateTime startTime{};
        engine::LocalDateTime endTime{};
        // Unique; also the local settings key of the once-only guard.
        std::string name;
        SeasonHook startSeason;
        SeasonHook endSeason;
        std::function<void()> onSetup;
        std::function<void()> onTeardown;
        // A start or end hook has been called and has not completed.
        bool activating = false;
        bool deactivating = false;
        // Active in this program run.
        bool active = false;
        // Hands out daily presents.
        bool hasPresents = false;
        // From the name alone (IdentifierOf), so the same on every device.
        int64_t identifier = 0;

        bool shouldActivate() const;
        void Activate();
        void Deactivate();
    };

    // Every season: the coded ones first, then those built from assets.
    static std::vector<std::shared_ptr<Season>> seasons;
    static std::unordered_map<std::string, std::shared_ptr<Season>> seasonsDict;
    // The season assets under ResourceRoot + "/Seasons".
    static std::vector<std::unique_ptr<SeasonsObjectBase>> loadedSeasons;
    static std::vector<std::shared_ptr<Season>> seasonsToActivate;
    static std::vector<std::shared_ptr<Season>> seasonsToDeactivate;
    static bool needsSave;
    static std::function<bool()> saveHandler;

    // Builds the season list from the coded seasons and the season assets,
    // and answers the player data's present questions from then on. A second
    // season of a name already listed is left out (its guard key would be
    // shared) and logged.
    static void Init(std::vector<std::shared_ptr<Season>> codedSeasons, std::function<bool()> saveFunction);
    // Switches the seasons by the local date: first every season that is
    // over or not begun is deactivated, then every season inside its window
    // activated; then the save hook runs when a save was asked for.
    static void Update();
    // Asks for the save hook at the end of the next Update.
    static void SaveGame();
    // An active season hands out presents.
    static bool usingPresents();
    // The identifier of the first active season with presents; 0 when none.
    static int64_t getPresentsSeasonIdentifier();
    static bool isSeasonActive();
    // The season of that name, or nullptr.
    static std::shared_ptr<Season> Get(std::string_view key);

    // The first 8 bytes of the MD5 digest of the UTF-8 name, little-endian.
    static int64_t IdentifierOf(std::string_view name);
    // The player data's present hooks (usingPresents, the identifier).
    static void InstallGameDataServices();
};

} // namespace korvan
