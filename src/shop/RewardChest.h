#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/Clock.h"

namespace korvan {

// A timed reward chest: the daily chest, which reopens a fixed time after
// each use, or a tiered chest that counts down once before it can be
// opened. Opening (Consume) grants its contents: coins and keys by tier.
class RewardChest {
public:
    enum class Status : int32_t { New = 0, PreCountdown = 1, CountingDown = 2, ReadyToOpen = 3 };

    // What a chest of a tier holds.
    struct Contents {
        int32_t coins = 0;
        int32_t keys = 0;
    };

    int32_t tier = -1;
    engine::UtcDateTime openDate{};
    Status status = Status::New;

    // The open times (the daily chest's, and a tier's); set by the start-up
    // wiring, defaults otherwise (DefaultDailyOpenTime, DefaultTierOpenTime).
    static std::function<engine::Ticks()> DailyChestOpenTimeFunc;
    static std::function<engine::Ticks(int32_t tier)> TierChestOpenTimeFunc;
    static std::function<void()> onConsume;

    static engine::Ticks DefaultDailyOpenTime();
    static engine::Ticks DefaultTierOpenTime(int32_t tier);
    static Contents ContentsOfTier(int32_t tier);

    RewardChest() = default;
    explicit RewardChest(int32_t tier) : tier(tier) {}
    RewardChest(int32_t tier, engine::UtcDateTime openDate, Status status)
        : tier(tier), openDate(openDate), status(status)
    {
    }

    bool isDaily() const;
    // UTC now strictly after the open date.
    bool isReady() const;
    engine::Ticks ThisChestOpenTime() const;
    void StartCountdown();
    engine::Ticks GetTimeToUnlock() const;
    // "h:mm.ss" of the time left (whole days not shown).
    std::string GetStringTimeToUnlock() const;
    static std::string FormatTimeToUnlock(engine::Ticks span);
    // 1 when the countdown has just started, 0 at the open date, below 0 after.
    float GetProgressionNormalized() const;
    void DecrementHatchDate(engine::Ticks decrement);
    // Opens the chest: grants its contents (the caller's record of what it
    // gave), moves the daily chest's date on or takes a tiered chest off
    // the manager's list. Nothing is granted unless the chest is ready.
    bool Consume(Contents* given = nullptr);
};

} // namespace korvan
