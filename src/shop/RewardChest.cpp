/*
 * Works out when a reward chest opens and pays out its coins and keys once it has. StartCountdown
 * puts the open date one open time ahead, the time queries measure from the clock to that date,
 * and Consume pays when the date has passed, then renews the daily chest or has RewardChestManager
 * drop a tiered one. The daily chest is known by its address alone, so a copy of it acts as a
 * tiered chest.
 */
#include "shop/RewardChest.h"

#include <algorithm>
#include <cstdio>

#include "core/GameData.h"
#include "shop/RewardChestManager.h"

namespace korvan {

std::function<engine::Ticks()> RewardChest::DailyChestOpenTimeFunc;
std::function<engine::Ticks(int32_t)> RewardChest::TierChestOpenTimeFunc;
std::function<void()> RewardChest::onConsume;

engine::Ticks RewardChest::DefaultDailyOpenTime()
{
    return std::chrono::hours(24);
}

// Tiers below 1 count as 1 and tiers above 4 as 4; tier 3 gives 1 << 2, four hours.
engine::Ticks RewardChest::DefaultTierOpenTime(int32_t tier)
{
    // One hour for the first tier, doubling up to the fourth's eight.
    return std::chrono::hours(1 << std::clamp(tier - 1, 0, 3));
}

RewardChest::Contents RewardChest::ContentsOfTier(int32_t tier)
{
    // Negative tiers, the default -1 among them, pay as tier 0, and tiers above 3 pay as tier 3.
    switch (std::max(tier, 0)) {
    case 0: return {50, 0};
    case 1: return {150, 0};
    case 2: return {400, 1};
    default: return {1000, 3};
    }
}

bool RewardChest::isDaily() const
{
    return this == &RewardChestManager::instance().dailyChest;
}

bool RewardChest::isReady() const
{
    // The date alone decides; status plays no part.
    return engine::Clock::UtcNow() > openDate;
}

engine::Ticks RewardChest::ThisChestOpenTime() const
{
    if (isDaily())
        return DailyChestOpenTimeFunc ? DailyChestOpenTimeFunc() : DefaultDailyOpenTime();
    return TierChestOpenTimeFunc ? TierChestOpenTimeFunc(tier) : DefaultTierOpenTime(tier);
}

void RewardChest::StartCountdown()
{
    openDate = engine::Clock::UtcNow() + ThisChestOpenTime();
    status = Status::CountingDown;
    RewardChestManager::instance().SaveToFile();
}

engine::Ticks RewardChest::GetTimeToUnlock() const
{
    return openDate - engine::Clock::UtcNow();
}

std::string RewardChest::FormatTimeToUnlock(engine::Ticks span)
{
    // The sign comes off before the divisions so that no part turns negative: -75 seconds reads
    // "-0:01.15".
    const bool negative = span < engine::Ticks::zero();
    if (negative)
        span = -span;
    const auto total = std::chrono::duration_cast<std::chrono::seconds>(span).count();
    // Hours wrap at 24: 25 h 1 min 5 s reads "1:01.05".
    const long long hours = (total / 3600) % 24, minutes = (total / 60) % 60, seconds = total % 60;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s%lld:%02lld.%02lld", negative ? "-" : "", hours, minutes, seconds);
    return buffer;
}

std::string RewardChest::GetStringTimeToUnlock() const
{
    return FormatTimeToUnlock(GetTimeToUnlock());
}

float RewardChest::GetProgressionNormalized() const
{
    const engine::Ticks total = ThisChestOpenTime();
    // An open time function may return zero, which must not reach the division below.
    if (total <= engine::Ticks::zero())
        return 1.0f;
    return static_cast<float>(static_cast<double>(GetTimeToUnlock().count()) / static_cast<double>(total.count()));
}

void RewardChest::DecrementHatchDate(engine::Ticks decrement)
{
    openDate -= decrement;
}

bool RewardChest::Consume(Contents* given)
{
    if (!isReady())
        return false;
    // Taken while the chest still exists, since removing it below ends the life of tier as well.
    const Contents contents = ContentsOfTier(tier);
    if (GameData::IsLoaded()) {
        GameData::AddPresentCoins(contents.coins);
        GameData::AddPresentKeys(contents.keys);
    }
    if (given)
        *given = contents;
    RewardChestManager& manager = RewardChestManager::instance();
    if (isDaily()) {
        openDate = engine::Clock::UtcNow() + ThisChestOpenTime();
        status = Status::CountingDown;
    } else {
        manager.RemoveChest(*this); // `this` is gone from here on
    }
    if (GameData::IsLoaded())
        GameData::Save();
    manager.SaveToFile();
    if (onConsume)
        onConsume();
    return true;
}

} // namespace korvan
