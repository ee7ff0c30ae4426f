/*
 * Collects the tweens of the target objects once in Awake, then restarts them together on a
 * trigger, a collision or a direct Fire call, all sharing one cooldown.
 */
#include "ui/TweenTrigger.h"

#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"

namespace korvan {

void TweenTrigger::RegisterFields(engine::ComponentFields<TweenTrigger>& f)
{
    f.Field("tweenTargets", &TweenTrigger::tweenTargets);
    f.Field("cooldown", &TweenTrigger::cooldown);
    f.Method("Fire", &TweenTrigger::Fire);
}

void TweenTrigger::Awake()
{
    tweens_.clear();
    for (const auto& target : tweenTargets) {
        if (!target)
            continue;
        for (BaseTween* tween : target->GetComponents<BaseTween>())
            tweens_.emplace_back(tween);
    }
}

void TweenTrigger::Fire()
{
    float now = engine::Time::GameTime();
    // With a cooldown of 2 and a fire at 10, calls before 12 are dropped and do not extend the
    // wait.
    if (now < lastFireTime + cooldown)
        return;
    lastFireTime = now;
    for (auto& tween : tweens_) {
        // A tween may have gone since Awake.
        if (tween)
            tween->ResetAndPlay(true);
    }
}

void TweenTrigger::OnTriggerEnter(engine::Collider&)
{
    Fire();
}

void TweenTrigger::OnCollisionEnter(const engine::Collision&)
{
    Fire();
}

} // namespace korvan
