#pragma once

#include "engine/scene/Component.h"

namespace korvan {

// The rewarded placements (the SDK's placement labels, also sent to
// analytics) with their reward names and counts.
class KorvanAdUnits : public engine::Component {
public:
    static constexpr const char* COIN_AD_PLACEMENT_NAME = "EarnCoinsVideo";
    static constexpr const char* COIN_AD_REWARD_NAME = "Coins";
    static constexpr int COIN_AD_REWARD_COUNT = 100;
    static constexpr const char* KEYS_AD_PLACEMENT_NAME = "GetKey";
    static constexpr const char* KEYS_AD_REWARD_NAME = "Key";
    static constexpr int KEYS_AD_REWARD_COUNT = 1;
    static constexpr const char* WHEEL_ENHANCE_AD_PLACEMENT_NAME = "wheel_enhancemnet";
    static constexpr const char* WHEEL_ENHANCE_AD_REWARD_NAME = "Enhance";
    static constexpr int WHEEL_ENHANCE_AD_REWARD_COUNT = 1;
    static constexpr const char* REWARD_DOUBLER_AD_PLACEMENT_NAME = "wheel_enhancemnet";
};

} // namespace korvan
