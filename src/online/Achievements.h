#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "online/GameServicesConfig.h"

namespace korvan {

// The player's progress on the game-services platform's achievements: one
// progress value (0 to 1) and one "changed" flag per entry of the id table
// (GameServicesConfig), indexed by the entry's id. Game code sets progress
// by logical name; ReportAll sends every value that rose as a percentage;
// Refresh reloads the values from the platform after a sign-in. Main thread.
class Achievements {
public:
    // New arrays (all zero, no flag), sized by the id table.
    static void Clear();
    static void Reset() { Clear(); }
    static bool IdIsValid(const std::string& name);

    // The flag is set when the value rises; the value is stored either way.
    // An index outside the table is ignored.
    static void SetProgress(int32_t index, float progress);
    static void SetProgress(const std::string& name, float progress);
    static void SetProgress(const std::string& name, bool complete);
    // progress / target, clamped to 0..1 (a target of 0 or less counts as
    // complete when progress is above 0, else as 0).
    static void SetProgress(const std::string& name, int32_t progress, int32_t target);
    static float GetProgress(const std::string& name);

    static void NoReport();
    // Reports every flagged entry that has a game-services id, in id order;
    // the flags stay set.
    static void ReportAll();

    static const GameServicesConfig::Achievement* FindByServicesId(const std::string& id);
    static const GameServicesConfig::Achievement* FindByOtherPlatformId(const std::string& id);

    // Asks the platform for the player's achievements; when they arrive the
    // table is cleared and filled from them (ids the table lacks are
    // skipped) and nothing loaded is reported back.
    static void Refresh();
    // Opens the platform's achievements screen.
    static void Show();

    // How many Refresh answers were applied (diagnostics and tests).
    static int refreshes();

private:
    static void EnsureSized();
};

} // namespace korvan
