#pragma once

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"

namespace korvan {

class CoinBlinger;

// One small flying coin of the coin fly-in, a child of the blinger's node:
// in real time it moves from its start to its scatter end (move A), waits,
// then flies to the coin counter (move B) and reports its landing. Each leg
// advances by the real frame time from the first frame past its start, and
// ends in the frame its time reaches the leg's duration.
class BlingCoin : public engine::Component {
public:
    static constexpr int NO_BLING = -1;

    CoinBlinger* blinger = nullptr;
    int blingId = NO_BLING;
    glm::vec2 startPosition{0.0f};
    glm::vec2 scatterEnd{0.0f};
    glm::vec2 finalPosition{0.0f};
    double moveAStart = 0.0; // real time the first leg may move from
    float moveADuration = 0.3f;
    float moveBDelay = 0.0f; // after move A ends
    float moveBDuration = 0.66f;

    // The leg state: when the next leg may move, seconds into the current
    // leg, and which legs are done.
    double nextMove = 0.0;
    float lerp = 0.0f;
    bool moveAComplete = false;
    bool moveBComplete = false;
    bool sequenceComplete = false;

    // Clears the leg state; the next leg to move is move A, from moveAStart.
    void Reset();
    // Puts the coin at a point of the blinger's space. A coin drawn on a
    // canvas takes it as its anchored position (its anchors at the
    // blinger's origin), which the canvas's layout keeps.
    void Place(const glm::vec2& at);
    // One frame of `realDelta` real seconds ending at real time `now`.
    void Advance(double now, float realDelta);

    void OnEnable() override;
    void Update() override;
};

} // namespace korvan
