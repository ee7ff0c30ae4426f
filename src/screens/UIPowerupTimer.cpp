/*
 * Switches one powerup slot between three states: empty, running timer, and offered activation.
 * Watch binds the slot to a powerup, whose events then call StartTimer or ShowOnDemand to change
 * the state. Pressing the button activates the powerup and reports the claim through the hook,
 * while Update only drains the radial from the powerup's progression.
 */
#include "screens/UIPowerupTimer.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutElement.h"
#include "world/Powerup.h"

namespace korvan {

namespace {
const bool UIPowerupTimerRegistered = (engine::ComponentRegistry::Register<UIPowerupTimer>("UIPowerupTimer"), true);
}

engine::Hook<void(const std::string&, float)> UIPowerupTimer::claimOnDemand;

void UIPowerupTimer::Awake()
{
    layout = gameObject()->GetComponent<engine::LayoutElement>();
    if (!layout)
        layout = gameObject()->AddComponent<engine::LayoutElement>();
    layout->SetIgnoreLayout(true);
    if (engine::Transform* t = transform()->Find("Timer"))
        timer = t->gameObject();
    if (engine::Transform* t = transform()->Find("Activate")) {
        onDemand = t->gameObject()->GetComponent<engine::Button>();
        if (onDemand)
            onDemand->onClick().AddListener([this] { ActivateOnDemand(); });
    }
}

void UIPowerupTimer::Start()
{
    Watch(powerup.Get());
}

void UIPowerupTimer::Watch(Powerup* watched)
{
    // The old powerup is released first, otherwise its events would go on driving this slot.
    Unsubscribe();
    powerup = watched;
    if (!watched) {
        StartTimer(false);
        return;
    }
    // Remembered apart from the public powerup field, because the tokens belong to this object
    // even if that field is later reassigned.
    subscribed_ = watched;
    activateToken_ = watched->onActivate.Subscribe([this] { StartTimer(true); });
    deactivateToken_ = watched->onDeactivate.Subscribe([this] { StartTimer(false); });
    // Takes over an effect already running. It also hides the button, so it comes before the
    // demand registration, whose callback shows it.
    StartTimer(watched->isActivated());
    demandToken_ = watched->RegisterForDemand([this] { ShowOnDemand(); });
}

void UIPowerupTimer::Unsubscribe()
{
    if (Powerup* p = subscribed_.Get()) {
        p->onActivate.Unsubscribe(activateToken_);
        p->onDeactivate.Unsubscribe(deactivateToken_);
        p->onDemand.Unsubscribe(demandToken_);
    }
    // Clearing this makes a further call, such as the one from OnDestroy, do nothing.
    subscribed_ = nullptr;
}

void UIPowerupTimer::OnDestroy()
{
    Unsubscribe();
}

void UIPowerupTimer::StartTimer(bool on)
{
    if (layout)
        layout->SetIgnoreLayout(!on);
    if (timer)
        timer->SetActive(on);
    // Hidden whether the timer starts or stops, since either change ends the offer.
    if (onDemand)
        onDemand->gameObject()->SetActive(false);
}

void UIPowerupTimer::ShowOnDemand()
{
    if (layout)
        layout->SetIgnoreLayout(false);
    if (onDemand)
        onDemand->gameObject()->SetActive(true);
    if (timer)
        timer->SetActive(false);
}

void UIPowerupTimer::ActivateOnDemand()
{
    Powerup* p = powerup.Get();
    if (!p)
        return;
    // Read once, so the activation and the reported claim carry the same duration.
    const float duration = p->data().duration();
    p->Activate(true, duration);
    if (onDemand)
        onDemand->gameObject()->SetActive(false);
    claimOnDemand.Invoke(p->pickupId, duration);
}

void UIPowerupTimer::Update()
{
    if (Powerup* p = powerup.Get(); p && radial)
        radial->SetFillAmount(1.0f - p->progression());
}

} // namespace korvan
