/*
 * Moves a coin in two timed legs, from startPosition to scatterEnd and on to finalPosition, then
 * reports to the blinger and deactivates the object. Update feeds Advance with unscaled time, so
 * the motion ignores the game's time scale. In both legs nextMove is the clock time to wait for
 * and lerp the seconds spent moving.
 */
#include "world/BlingCoin.h"

#include <algorithm>

#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "world/CoinBlinger.h"

namespace korvan {

void BlingCoin::Reset()
{
    // Taken over on each enable, so moveAStart has to be set before the object is activated; it is
    // a time on the same clock as Advance's now.
    nextMove = moveAStart;
    lerp = 0.0f;
    moveAComplete = false;
    moveBComplete = false;
    sequenceComplete = false;
}

void BlingCoin::Place(const glm::vec2& at)
{
    if (auto* rect = gameObject()->GetComponent<engine::RectTransform>())
        rect->SetAnchoredPosition(at);
    else
        transform()->SetLocalPosition(glm::vec3(at, 0.0f));
}

void BlingCoin::OnEnable()
{
    Reset();
}

void BlingCoin::Advance(double now, float realDelta)
{
    if (sequenceComplete)
        return;
    // Without a blinger there are no curves and the coin moves linearly.
    auto curve = [this](bool a, float x) {
        if (!blinger)
            return x;
        return a ? blinger->motionCurveA.Evaluate(x) : blinger->motionCurveB.Evaluate(x);
    };
    if (!moveAComplete) {
        if (now <= nextMove)
            return;
        lerp += realDelta;
        // A duration of zero or less gives 1 at once, which finishes the leg in one step without
        // dividing by zero.
        const float x = moveADuration > 0.0f ? lerp / moveADuration : 1.0f;
        // The clamp holds the coin on the line between the two points even where a curve goes
        // beyond 0 or 1.
        const float f = std::clamp(curve(true, x), 0.0f, 1.0f);
        Place(startPosition + (scatterEnd - startPosition) * f);
        // Time beyond the duration is dropped: a leg of 0.5 s that reaches 0.52 starts the next
        // one from 0, after moveBDelay.
        if (lerp >= moveADuration) {
            lerp = 0.0f;
            moveAComplete = true;
            nextMove = now + static_cast<double>(moveBDelay);
        }
        return;
    }
    if (moveBComplete || now <= nextMove)
        return;
    lerp += realDelta;
    const float x = moveBDuration > 0.0f ? lerp / moveBDuration : 1.0f;
    const float f = std::clamp(curve(false, x), 0.0f, 1.0f);
    Place(scatterEnd + (finalPosition - scatterEnd) * f);
    if (lerp >= moveBDuration) {
        moveBComplete = true;
        sequenceComplete = true;
        if (blinger)
            blinger->CompleteBling(*this);
        // Runs after CompleteBling, so the coin is still active during that call and ends up
        // inactive whatever the call did to it.
        gameObject()->SetActive(false);
    }
}

void BlingCoin::Update()
{
    Advance(engine::Time::UnscaledTimeAsDouble(), engine::Time::UnscaledDeltaTime());
}

} // namespace korvan
