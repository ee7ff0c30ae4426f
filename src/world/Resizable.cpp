/*
 * Shrinks an object touched by a resize volume and gives it its old scale back when it is
 * disabled. OnTriggerEnter filters the contact and starts DoResize, which moves the scale along
 * the powerup's curve frame by frame. `isScaled` blocks another shrink until OnDisable has
 * restored `startScale`.
 */
#include "world/Resizable.h"

#include <algorithm>

#include "core/SessionTally.h"
#include "engine/base/LayerMask.h"
#include "engine/base/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "world/PowerupResize.h"

namespace korvan {

int Resizable::resizeLayer = -1;
float Resizable::nextSound = 0.0f;
engine::Hook<void(const std::string&, const glm::vec3&)> Resizable::playFx;
engine::Hook<void(const glm::vec3&)> Resizable::playShrinkSound;

engine::Transform* Resizable::target() const
{
    return prop ? prop : transform();
}

void Resizable::OnTriggerEnter(engine::Collider& other)
{
    if (resizeLayer < 0)
        resizeLayer = engine::LayerMask::NameToLayer(LAYER_RESIZE);
    // An object whose pelvis body is already loose is not shrunk.
    if (pelvis && !pelvis->isKinematic())
        return;
    if (resizeLayer < 0 || other.gameObject()->layer() != resizeLayer || isScaled)
        return;
    PowerupResize* powerup = other.gameObject()->GetComponent<PowerupResize>();
    if (!powerup)
        return;
    onResize();
    StartTask(DoResize(powerup));
    SessionTally::Add("shrunk");
}

engine::Task Resizable::DoResize(PowerupResize* powerup)
{
    engine::Transform* t = target();
    if (!effect.empty())
        playFx.Invoke(effect, transform()->position());
    const float now = engine::Time::GameTime();
    // `nextSound` is static: for `maxSoundRate` seconds after one sound, other resizables shrink
    // silently.
    if (now > nextSound) {
        playShrinkSound.Invoke(t->position());
        nextSound = now + maxSoundRate;
    }
    isScaled = true;
    // Kept before the first change, because both the animation and OnDisable start from it.
    startScale = t->localScale();
    onShrinkStarted();
    // The powerup's settings are read once: its object may end first.
    const float time = powerup->time;
    const float scale = powerup->scale;
    const engine::AnimationCurve curve = powerup->resizeCurve;
    float elapsed = 0.0f;
    while (elapsed <= time) {
        // A time of 0 goes straight to the end of the curve instead of dividing by zero.
        const float x = time > 0.0f ? std::clamp(elapsed / time, 0.0f, 1.0f) : 1.0f;
        const float k = std::clamp(curve.Evaluate(x), 0.0f, 1.0f);
        // From a start scale of 2 with `scale` 0.5, k = 0.5 gives 2 + (1 - 2) * 0.5 = 1.5.
        t->SetLocalScale(startScale + (startScale * scale - startScale) * k);
        elapsed += engine::Time::DeltaTime();
        co_await engine::NextFrame{};
    }
}

void Resizable::OnDisable()
{
    // Without a shrink `startScale` was not taken from this object, so it must not be applied.
    if (!isScaled)
        return;
    target()->SetLocalScale(startScale);
    isScaled = false;
}

} // namespace korvan
