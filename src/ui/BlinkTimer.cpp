#include "ui/BlinkTimer.h"

#include "engine/scene/ComponentRegistry.h"
#include <cmath>

#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/render/RendererComponent.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "core/SessionTally.h"

namespace korvan {

namespace {
// The world's templates place it by name.
const bool registered = (engine::ComponentRegistry::Register<BlinkTimer>("BlinkTimer"), true);
} // namespace

void BlinkTimer::BuildList()
{
    if (built_)
        return;
    built_ = true;
    // Its own hierarchy may still be inactive (a powerup blinks from the
    // moment it switches on): a descendant counts when every object from it
    // up to this one is active itself.
    auto activeUnder = [this](const engine::Component& c) {
        for (const engine::Transform* t = c.transform(); t && t != transform(); t = t->parent())
            if (!t->gameObject()->activeSelf())
                return false;
        return true;
    };
    for (engine::Graphic* graphic : gameObject()->GetComponentsInChildren<engine::Graphic>(true))
        if (graphic->enabled() && activeUnder(*graphic))
            renderers_.emplace_back(graphic);
    for (engine::RendererComponent* renderer : gameObject()->GetComponentsInChildren<engine::RendererComponent>(true))
        if (renderer->enabled() && activeUnder(*renderer))
            renderers_.emplace_back(renderer);
}

void BlinkTimer::Show(bool show)
{
    BuildList();
    isShown_ = show;
    for (auto& renderer : renderers_) {
        if (renderer)
            renderer->SetEnabled(show);
    }
}

void BlinkTimer::Play(float newDelay, float time)
{
    Show(true);
    SetEnabled(true);
    remaining = time;
    delay = newDelay;
}

void BlinkTimer::OnEnable()
{
    Show(true);
}

void BlinkTimer::OnDisable()
{
    remaining = 0.0f;
}

void BlinkTimer::Update()
{
    if (remaining <= 0.0f)
        return;
    const float dt = engine::Time::DeltaTime();
    if (delay > 0.0f) {
        delay -= dt;
        // The warning begins.
        if (delay <= 0.0f && !renderers_.empty())
            korvan::SessionTally::Add("end-warnings");
        return;
    }
    remaining -= dt;
    const float rate = remaining <= 1.0f ? 16.0f : 8.0f;
    const bool wanted = (static_cast<long long>(std::trunc(remaining * rate)) & 1) != 0;
    if (wanted != isShown_)
        Show(wanted);
    if (remaining <= 0.0f)
        SetEnabled(false);
}

} // namespace korvan
