#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "shop/ItemPrize.h"

namespace korvan {

// A paid spin of a prize wheel from its launch to its grant, kept in a small
// file next to the save ("wheelspin.dat") from the moment it launches: the
// wheel, its resting angle, the price and the seed the prize is drawn with.
// The record also names the segment the wheel comes to rest on, so a game
// that stops mid-spin grants that segment's prize once at its next start
// (ResumePending) and the wheels show it landing there when next opened;
// the record is only removed after the grant is saved, and a grant run
// twice draws the same item again (an unlock that is already set).
class PrizeWheelSpin {
public:
    enum class Wheel : int32_t { Costume = 0, Board = 1 };
    static constexpr int32_t COSTUME_SPIN_PRICE = 150;
    static constexpr int32_t BOARD_SPIN_PRICE = 500;
    static constexpr const char* FILE_NAME = "wheelspin.dat";

    Wheel wheel = Wheel::Costume;
    float restingAngle = 0.0f;
    // The segment ID under the arm at the resting angle (empty in records
    // of older games: the wheel screen works it out from the angle).
    std::string restingSegment;
    int32_t price = 0;
    int32_t seed = 0;
    // The player's coins spent on prizes once this spin is charged.
    int32_t spentAfter = 0;
    // Once drawn: the segment and the items it gave (type, index), so that
    // a grant cut short is made again with the same items.
    std::string segmentId;
    std::vector<std::pair<int32_t, int32_t>> granted;
    static constexpr int32_t MAX_GRANTED = 8;

    // What a segment gives: its caption, the prizes and the equip action.
    struct Outcome {
        std::string caption;
        std::vector<ItemPrize> prizes;
        std::function<void()> onEquip;
    };

    static int32_t PriceOf(Wheel wheel) { return wheel == Wheel::Board ? BOARD_SPIN_PRICE : COSTUME_SPIN_PRICE; }
    static std::filesystem::path FilePath();

    // Records the spin, then charges it and saves the player data. False
    // (nothing charged) when the coins do not cover it or the record cannot
    // be written.
    bool Begin();
    // The spin left by a game that stopped before its grant; charges it
    // when the charge had not been saved.
    static std::optional<PrizeWheelSpin> Pending();
    // Grants the segment the wheel rests on, saves, and removes the record.
    // An unknown segment or one whose data set has nothing to win refunds
    // the price instead (nullopt).
    std::optional<Outcome> Complete(const std::string& segmentId) const;

    // Draws what a segment ID gives (an item type name, "BoardCombo" or
    // "CostumePart"); nullopt for anything else or nothing winnable.
    static std::optional<Outcome> Draw(const std::string& segmentId, int32_t seed);

    // A spin the last game left unfinished, granted at start-up.
    struct Resumed;
    // Grants a pending spin that names its resting segment (once: the record
    // goes with the grant) and keeps it for the wheel screen to show.
    // False when there is none to grant now.
    static bool ResumePending();
    // The spin ResumePending granted, handed over once.
    static std::optional<Resumed> TakeResumed();

    std::vector<uint8_t> Serialize() const;
    static std::optional<PrizeWheelSpin> Parse(std::span<const uint8_t> bytes);
    static void Clear();

private:
    bool Write() const;
    static Outcome Describe(const std::string& segmentId, std::vector<ItemPrize> prizes);
};

struct PrizeWheelSpin::Resumed {
    PrizeWheelSpin spin;
    std::optional<Outcome> outcome; // nullopt: refunded
};

} // namespace korvan
