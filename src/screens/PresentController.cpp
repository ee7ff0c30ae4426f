#include "screens/PresentController.h"

#include "engine/base/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

namespace {
const bool PresentControllerRegistered =
    (engine::ComponentRegistry::Register<PresentController>("PresentController"), true);
}

void PresentController::Show(const char* child, bool on)
{
    if (engine::Transform* t = transform()->Find(child))
        t->gameObject()->SetActive(on);
}

void PresentController::SetState(State s)
{
    state = s;
    switch (s) {
    case State::Opening: openTimer_ = 0.0f; break;
    case State::Idle:
        Show("Lid", true);
        Show("Sparkles", true);
        Show("Burst", false);
        Show("Key", false);
        break;
    case State::Opened:
        Show("Lid", false);
        Show("Sparkles", false);
        Show("Burst", true);
        opened = true;
        break;
    case State::Closed: break;
    }
}

void PresentController::EnableKey(bool on)
{
    Show("Key", on);
}

void PresentController::Update()
{
    if (state != State::Opening)
        return;
    openTimer_ += engine::Time::UnscaledDeltaTime();
    if (openTimer_ >= OPEN_TIME && onOpenEnded) {
        openTimer_ = -1e9f; // once
        onOpenEnded();
    }
}

} // namespace korvan
