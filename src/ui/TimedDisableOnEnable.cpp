/*
 * Each enable sets a new deadline in game time; the first update at or past it deactivates the
 * object.
 */
#include "ui/TimedDisableOnEnable.h"

#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"

namespace korvan {

void TimedDisableOnEnable::OnEnable()
{
    endTime = engine::Time::GameTime() + delay;
}

void TimedDisableOnEnable::Update()
{
    if (engine::Time::GameTime() >= endTime)
        gameObject()->SetActive(false);
}

} // namespace korvan
