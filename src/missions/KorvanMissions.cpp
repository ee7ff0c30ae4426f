/*
 * Connects the mission engine to the player data and the counters of the current run. Progress
 * flows in through ApplyProgressiveStats, which pushes the run's values as statistics. Rewards
 * flow out through GrantDigitalProduct, and GrantDigitalProductFinalize saves the player data.
 * ReceiptAfter works out the totals a payment should lead to, and ReceiptArrived later compares
 * the player data with them.
 */
#include "missions/KorvanMissions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/GameData.h"
#include "core/Global.h"
#include "engine/scene/GameObject.h"

namespace korvan {

engine::Event<int32_t> KorvanMissions::onAddMissionCoins;
engine::Event<int32_t> KorvanMissions::onAddMissionKeys;

KorvanMissions* KorvanMissions::Create()
{
    Global* global = Global::instance();
    if (!global)
        return nullptr;
    return global->gameObject()->AddComponent<KorvanMissions>();
}

std::string KorvanMissions::CrashStatName(CrashType type)
{
    switch (type) {
    case CrashType::Landing: return "crash_landing";
    case CrashType::Hazard: return "crash_hazard";
    case CrashType::Environment: return "crash_environment";
    case CrashType::Skid: return "crash_skid";
    case CrashType::Fall: return "crash_fall";
    case CrashType::Pedestrian: return "crash_pedestrian";
    case CrashType::Vehicle: return "crash_vehicle";
    case CrashType::LandOnTrick: return "crash_landontrick";
    case CrashType::Hydrant: return "crash_hydrant";
    case CrashType::OutOfBounds: return "crash_outofbounds";
    }
    // Reached by a value outside the named ones, so it still gets a statistic of its own.
    return "crash_" + std::to_string(static_cast<int32_t>(type));
}

int32_t KorvanMissions::DistanceStatValue(float metres)
{
    const float scaled = metres * 1000.0f;
    if (std::isnan(scaled))
        return 0;
    // The float constant rounds to 2147483648, so everything that passes both limits fits the
    // cast, which would be undefined beyond the range. 2.5 metres gives 2500.
    if (scaled >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (scaled <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(scaled);
}

void KorvanMissions::GrantDigitalProduct(const std::string& product, int32_t quantity)
{
    // A product of another kind is ignored: no data changes and no event is raised.
    if (product == COINS_REWARD) {
        GameData::AddMissionCoins(quantity);
        onAddMissionCoins.Invoke(quantity);
    } else if (product == KEYS_REWARD) {
        GameData::AddMissionKeys(quantity);
        onAddMissionKeys.Invoke(quantity);
    }
}

void KorvanMissions::Awake()
{
    // The base start comes first because the checks below read the instance and configuration it
    // leaves behind.
    MissionsSystem::Awake();
    if (instance != this || !config_ || !config_->rewardSets || config_->rewardSets->empty())
        return;
    if (GetAssignedMissionsRemaining() > 0 && !RewardOffered() && !RewardOwed())
        SetOfferedReward(config_->rewardSets->front()->id);
}

bool KorvanMissions::RewardsReady()
{
    return GameData::IsLoaded();
}

MissionsHeldNotice::Receipt KorvanMissions::ReceiptAfter(const std::vector<HeldNotice::Line>& lines)
{
    HeldNotice::Receipt receipt;
    // Without player data the receipt stays untracked, which ReceiptArrived accepts as arrived.
    if (!GameData::IsLoaded())
        return receipt;
    receipt.tracked = true;
    // Starts from the current totals: with 100 coins held and lines of 50 and 25 coins, the
    // receipt expects 175.
    receipt.a = GameData::current->coinsByMission;
    receipt.b = GameData::current->keysByMission;
    for (const HeldNotice::Line& line : lines) {
        // Only what GrantDigitalProduct adds: positive amounts of the two kinds.
        if (line.rewardId == COINS_REWARD)
            receipt.a += line.qty;
        else if (line.rewardId == KEYS_REWARD)
            receipt.b += line.qty;
    }
    // The counters stop at the 32-bit limit.
    const int64_t top = std::numeric_limits<int32_t>::max();
    // Summed in 64 bits and then capped, because a receipt above the limit could never be matched
    // by a 32-bit counter.
    receipt.a = std::min(receipt.a, top);
    receipt.b = std::min(receipt.b, top);
    return receipt;
}

bool KorvanMissions::ReceiptArrived(const HeldNotice::Receipt& receipt)
{
    if (!receipt.tracked || !GameData::IsLoaded())
        return true;
    // Equal or beyond: the counters only grow by payments.
    return GameData::current->coinsByMission >= receipt.a && GameData::current->keysByMission >= receipt.b;
}

void KorvanMissions::GrantDigitalProductFinalize()
{
    GameData::Save();
}

bool KorvanMissions::ApplyProgressiveStats()
{
    // Every counter is pushed; none is skipped because an earlier one changed.
    bool any = false;
    any |= UpdateProgressiveStat("distance_travelled", DistanceStatValue(GameData::travelledDistance));
    any |= UpdateProgressiveStat("coins_collected", GameData::coinsCollected);
    any |= UpdateProgressiveStat("keys_collected", GameData::keysCollected);
    any |= UpdateProgressiveStat("grinds", GameData::grindsCompleted);
    any |= UpdateProgressiveStat("tricks", GameData::tricksCompleted);
    any |= UpdateProgressiveStat("helicopter_rides", GameData::helicopterRides);
    // Pushes 1 for each type listed, so the statistic tells that a crash type occurred, not how
    // often.
    for (CrashType type : GameData::crashTypes)
        any |= UpdateProgressiveStat(CrashStatName(type), 1);
    return any;
}

} // namespace korvan
