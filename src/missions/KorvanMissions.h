#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/CrashType.h"
#include "engine/base/Event.h"
#include "missions/MissionsSystem.h"

namespace korvan {

// The game's mission engine: pays the reward kinds "coins" and "keys" into
// the player data and feeds the running run's counters to the statistics
// at every poll of a round.
//
// Statistics fed: "distance_travelled" (metres × 1000), "coins_collected",
// "keys_collected", "grinds", "tricks", "helicopter_rides", and
// "crash_<type>" (1 per crash type seen in the run).
class KorvanMissions : public MissionsSystem {
public:
    static constexpr const char* COINS_REWARD = "coins";
    static constexpr const char* KEYS_REWARD = "keys";

    // Raised with the quantity paid.
    static engine::Event<int32_t> onAddMissionCoins;
    static engine::Event<int32_t> onAddMissionKeys;

    // Adds the engine to the global object; nullptr when there is none yet.
    static KorvanMissions* Create();

    // "crash_" and the crash type's name in lower case ("crash_outofbounds");
    // the number for a value without a name.
    static std::string CrashStatName(CrashType type);
    // The run's distance in metres as the statistic counts it: × 1000 in
    // single precision, truncated toward zero into 32 bits (saturating).
    static int32_t DistanceStatValue(float metres);

    // The engine's start, then the bonus of the first reward set is offered
    // for the day's assigned missions when none is offered or owed.
    void Awake() override;

    bool ApplySessionStats() override { return true; }
    bool RewardsReady() override;
    // Receipts count the player data's coins and keys from missions.
    HeldNotice::Receipt ReceiptAfter(const std::vector<HeldNotice::Line>& lines) override;
    bool ReceiptArrived(const HeldNotice::Receipt& receipt) override;
    void GrantDigitalProduct(const std::string& product, int32_t quantity) override;
    void GrantDigitalProductFinalize() override;
    bool ApplyProgressiveStats() override;
};

} // namespace korvan
