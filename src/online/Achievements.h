#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "online/GameServicesConfig.h"

namespace korvan {

// The player's progress on the game-services platform's achievements: one
// progress value (0 to 1) and one "changed" flag per entry of the
// achievement id table (GameServicesConfig), indexed by the entry's id.
// Game code sets progress by logical name; ReportAll sends every value that
// rose to the platform in percent; Refresh reloads the table from the
// platform after a sign-in. Main thread only.
class Achievements {
public:
    static void Clear();
    static void Reset() { Clear(); }
    static bool IdIsValid(std::string_view name);
    // A greater value than the stored one is marked to report; the value is
    // stored in any case. An index outside the table is ignored.
    static void SetProgress(int index, float progress);
    static void SetProgress(std::string_view name, float progress);
    static void SetProgress(std::string_view name, bool complete);
    // progress / target clamped to 0..1; a target of 0 (or below) gives 0.
    static void SetProgress(std::string_view name, int progress, int target);
    static float GetProgress(std::string_view name);
    static void NoReport();
    // Reports every marked entry that has a game-services id, in the
    // table's order; the marks stay.
    static void ReportAll();
    static const GameServicesConfig::Achievement* FindByServicesId(std::string_view id);
    static const GameServicesConfig::Achievement* FindByOtherPlatformId(std::string_view id);
    // Loads the signed-in player's achievements from the platform into the
    // table (achievements the table lacks are skipped); nothing loaded is
    // marked to report.
    static void Refresh();
    static void Show();

    static const std::vector<float>& progress();
    static const std::vector<bool>& dirty();

private:
    static void Ensure();
};

} // namespace korvan
