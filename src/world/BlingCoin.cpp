#include "world/BlingCoin.h"

#include <algorithm>

#include "engine/base/Time.h"
#include "engine/scene/Transform.h"
#include "world/CoinBlinger.h"

namespace korvan {

glm::vec2 BlingCoin::PositionAt(double now, bool* arrived) const
{
    if (arrived)
        *arrived = false;
    const double t = now - moveAStart;
    if (t < 0.0)
        return startPosition;
    auto curveA = [this](float x) { return blinger ? blinger->motionCurveA.Evaluate(x) : x; };
    auto curveB = [this](float x) { return blinger ? blinger->motionCurveB.Evaluate(x) : x; };
    if (t < moveADuration) {
        const float x = moveADuration > 0.0f ? static_cast<float>(t / moveADuration) : 1.0f;
        return startPosition + (scatterEnd - startPosition) * curveA(x);
    }
    const double b = t - moveADuration - moveBDelay;
    if (b < 0.0)
        return scatterEnd;
    if (b < moveBDuration) {
        const float x = static_cast<float>(b / moveBDuration);
        return scatterEnd + (finalPosition - scatterEnd) * curveB(x);
    }
    if (arrived)
        *arrived = true;
    return finalPosition;
}

void BlingCoin::Update()
{
    bool arrived = false;
    const glm::vec2 p = PositionAt(engine::Time::UnscaledTimeAsDouble(), &arrived);
    transform()->SetLocalPosition(glm::vec3(p, 0.0f));
    if (arrived) {
        if (blinger)
            blinger->CompleteBling(*this);
        else
            gameObject()->SetActive(false);
    }
}

} // namespace korvan
