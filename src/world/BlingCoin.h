#pragma once

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"

namespace korvan {

class CoinBlinger;

// One small flying coin of the coin fly-in, a child of the blinger's node:
// in real time it moves from its start to its scatter end (move A), waits,
// then flies to the coin counter (move B) and reports its landing.
class BlingCoin : public engine::Component {
public:
    static constexpr int NO_BLING = -1;

    CoinBlinger* blinger = nullptr;
    int blingId = NO_BLING;
    glm::vec2 startPosition{0.0f};
    glm::vec2 scatterEnd{0.0f};
    glm::vec2 finalPosition{0.0f};
    double moveAStart = 0.0; // real time
    float moveADuration = 0.3f;
    float moveBDelay = 0.0f; // after move A ends
    float moveBDuration = 0.66f;

    // Where the coin is at real time `now` (before move A: its start), and
    // whether it has arrived.
    glm::vec2 PositionAt(double now, bool* arrived = nullptr) const;

    void Update() override;
};

} // namespace korvan
