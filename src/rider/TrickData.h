#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/animation/AnimationCurve.h"
#include "rider/KorvanTrick.h"

namespace korvan {

// One authored trick: when it may be performed, how it pays, and the slow
// motion it may bring. Packaged as JSON under <resource root>/Tricks:
//   {"id": 10, "title": "Kickflip", "type": 2, "duration": 0.8,
//    "isOneshot": true, "priority": 20, "startCoinReward": 1, ...}
// Every field but "id" may be left out.
struct TrickData {
    enum class Priority : int32_t { High = 30, Medium = 20, Low = 10 };

    KorvanTrick id = KorvanTrick::None;
    float duration = 0.0f;
    float speed = 0.0f;
    bool isOneshot = false;
    std::string title;
    KorvanTrickType type = KorvanTrickType::Flatland;
    bool trackFeet = false;
    Priority priority = Priority::Medium;
    bool immediate = false;
    int32_t startCoinReward = 0;
    int32_t endCoinReward = 0;
    float holdCoinsPerSec = 0.0f;
    bool applyUpForce = false;
    bool timeSlow = false;
    bool useCustomSlowMo = false;
    float customSlowMoScale = 0.0f;
    float customSlowMoChangeDuration = 0.0f;
    engine::AnimationCurve customSlowMoEnter = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    engine::AnimationCurve customSlowMoExit = engine::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);

    // A trick from its JSON; nullopt with the reason in *error for a
    // missing id or a field of the wrong kind.
    static std::optional<TrickData> FromJson(const nlohmann::ordered_json& json, std::string* error = nullptr);
};

} // namespace korvan
