#include "ui/BlinkTimer.h"

#include <cmath>

#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Graphic.h"

namespace korvan {

void BlinkTimer::BuildList()
{
    if (built_)
        return;
    built_ = true;
    for (engine::Graphic* graphic : gameObject()->GetComponentsInChildren<engine::Graphic>(false)) {
        if (graphic->enabled())
            renderers_.emplace_back(graphic);
    }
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
