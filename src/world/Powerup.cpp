/*
 * Runs a timed powerup as a task on its own object, which is active exactly while the effect
 * lasts. Activate picks the duration, starts the blink timers and either launches Execute or
 * refills the running countdown. An activation can also be stored, in which case onDemand tells
 * listeners that it is waiting to be used.
 */
#include "world/Powerup.h"

#include <algorithm>

#include "core/SessionTally.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "rider/Korvan.h"
#include "rider/SkateController.h"
#include "ui/IBlinkTimer.h"
#include "world/PowerupDataSet.h"

namespace korvan {

// ---- powerup ----

const Powerup::Data& Powerup::data()
{
    // Looked up once and copied. The default used when no entry is found is kept too.
    if (!data_) {
        const PowerupDataSet* set = PowerupDataSet::instance();
        const Data* entry = set ? set->GetData(pickupId) : nullptr;
        data_ = entry ? *entry : Data{};
    }
    return *data_;
}

bool Powerup::isActivated() const
{
    return gameObject()->activeInHierarchy();
}

void Powerup::Awake()
{
    korvanAnimation = static_cast<RiderAnimation>(std::clamp(animationValue_, 0, 4));
    if (!awoken_) {
        awoken_ = true;
        OnPowerupAwake();
    }
}

void Powerup::OnEnable()
{
    OnEnablePowerup();
}

void Powerup::OnDisable()
{
    SetRiderAnimation(false);
    OnDisablePowerup();
    // A stored activation is offered once the current run has ended.
    if (storedActivation)
        onDemand();
}

void Powerup::SetRiderAnimation(bool on) const
{
    Korvan* korvan = Korvan::Instance;
    SkateController* movement = korvan ? korvan->movement() : nullptr;
    if (movement)
        korvan::SetRiderAnimation(movement->animator, korvanAnimation, on);
}

void Powerup::StoreActivation(float customDuration)
{
    currentDuration = customDuration > 0.0f ? customDuration : data().duration();
    storedActivation = true;
}

engine::EventToken Powerup::RegisterForDemand(std::function<void()> listener)
{
    if (!listener)
        return 0;
    engine::EventToken token = onDemand.Subscribe(listener);
    // A listener that arrives after the activation was stored would otherwise miss it.
    if (storedActivation)
        listener();
    return token;
}

void Powerup::Activate(bool demanded, float customDuration)
{
    // Cleared first, so that OnDisable does not offer the used activation again.
    if (demanded)
        storedActivation = false;
    currentDuration = customDuration > 0.0f ? customDuration : data().duration();
    if (!blink) {
        std::vector<IBlinkTimer*> found;
        for (engine::Component* c : GetComponentsInChildren<engine::Component>(true))
            if (auto* b = dynamic_cast<IBlinkTimer*>(c))
                found.push_back(b);
        blink = std::move(found);
    }
    // BLINK_TIME is a share of the duration: at 0.2, ten seconds would pass 8 and 2.
    for (IBlinkTimer* b : *blink)
        b->Play(currentDuration - currentDuration * BLINK_TIME, currentDuration * BLINK_TIME);
    // The running Execute reads remaining each frame, so refilling it extends the effect without a
    // second task.
    if (isActivated()) {
        remaining = currentDuration;
        OnRepeatActivate();
        return;
    }
    gameObject()->SetActive(true);
    StartTask(Execute());
    SessionTally::Add("powerups." + SessionTally::Word(pickupId));
}

engine::Task Powerup::Execute()
{
    remaining = currentDuration;
    SetRiderAnimation(true);
    onActivate();
    co_await engine::NextFrame{}; // the begin step
    while (remaining > 0.0f) {
        remaining -= engine::Time::DeltaTime();
        co_await engine::NextFrame{};
    }
    remaining = 0.0f;
    co_await engine::NextFrame{}; // the end step
    onDeactivate();
    gameObject()->SetActive(false);
}

} // namespace korvan
