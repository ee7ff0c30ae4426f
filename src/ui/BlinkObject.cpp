/*
 * Flips an object's active state whenever game time passes a deadline counted from the last flip.
 */
#include "ui/BlinkObject.h"

#include "engine/base/Time.h"

namespace korvan {

void BlinkObject::Update()
{
    float now = engine::Time::GameTime();
    if (now <= nextBlink)
        return;
    if (objectToBlink)
        objectToBlink->SetActive(on);
    on = !on;
    nextBlink = now + rate;
}

} // namespace korvan
