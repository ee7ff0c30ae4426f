#pragma once

#include "engine/animation/AnimatorController.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// What a layer of an animator is playing: the current state, or the state a
// transition leads to.
struct AnimatorStateInfo {
    int layer = -1;
    int stateIndex = -1; // -1: no state
    std::string name;
    int32_t nameHash = 0;
    int32_t tagHash = 0;
    // Whole cycles played plus the fraction of the current one.
    float normalizedTime = 0.0f;
    // Seconds of one cycle at speed 1.
    float length = 0.0f;
    // The state's speed times its speed parameter (not the animator's speed).
    float speed = 1.0f;
    bool loop = false;

    bool valid() const { return stateIndex >= 0; }
    bool IsName(std::string_view stateName) const
    {
        return valid() && nameHash == AnimatorController::Hash(stateName);
    }
    bool IsTag(std::string_view tag) const { return valid() && tagHash == AnimatorController::Hash(tag); }
};

} // namespace engine
