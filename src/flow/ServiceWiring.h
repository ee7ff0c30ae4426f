#pragma once

#include <optional>
#include <string>

namespace korvan {

// Connects the process-wide services of the subsystems to each other at
// start-up: the global object kept across scene loads, the hooks through
// which the core asks the item data sets, the theme and season set-up and the
// remote settings. Runs once per process; later calls do nothing.
class ServiceWiring {
public:
    struct Options {
        // The remote documents' address (http or https); none: offline.
        std::optional<std::string> serverAddress;
        // A link the game is opened with, as the launch intent's data.
        std::optional<std::string> deepLink;
    };

    // Everything that must stand before the first scene. False (after a
    // message) when an option is refused.
    static bool WireAtStartup(const Options& options = {});
    // The analytics reports of the player data's first load; installed
    // before that load (GameManager::LoadGameData) and again by
    // WireAtStartup.
    static void WireStartupReports();
    static bool IsWired();
    // The quit path: open exchanges are abandoned, queued saves reach the disk.
    static void Shutdown();
};

} // namespace korvan
