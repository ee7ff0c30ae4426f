#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/base/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Task.h"
#include "rider/RiderAnimation.h"
#include "world/PowerupData.h"

namespace korvan {

class IBlinkTimer;

// A timed ability of the rider during a run, keyed by its pickup id. It is
// activated exactly while its own object is active; a timer task counts its
// remaining game time down, with a one-frame begin step after the start and
// a one-frame end step before it switches the object off. Its duration grows
// with the upgrade level bought in the shop.
class Powerup : public engine::Component {
public:
    static constexpr float BLINK_TIME = 0.5f;
    static constexpr int MAX_LEVEL = 5;

    // The entry of the "Powerups" data set.
    using Data = PowerupData;

    std::string pickupId;
    RiderAnimation korvanAnimation = RiderAnimation::None;
    float currentDuration = 0.0f;
    float remaining = 0.0f;
    engine::Event<> onActivate;
    engine::Event<> onDeactivate;
    engine::Event<> onDemand;
    bool storedActivation = false;
    // Looked up once, at the first activation, switched-off ones included
    // (a powerup waits switched off for its first run).
    std::optional<std::vector<IBlinkTimer*>> blink;

    template <class Self>
    static void RegisterFields(engine::ComponentFields<Self>& f)
    {
        f.Field("pickupId", &Self::pickupId);
        f.Field("korvanAnimation", &Self::animationValue_);
    }

    void Activate(bool demanded, float customDuration);
    void StoreActivation(float customDuration);
    engine::EventToken RegisterForDemand(std::function<void()> listener);
    void Cancel() { remaining = 0.0f; }
    float progression() const { return currentDuration > 0.0f ? 1.0f - remaining / currentDuration : 0.0f; }
    bool isActivated() const;
    // The data set entry of `pickupId` (looked up once); a default entry when
    // the set has none.
    const Data& data();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    virtual void OnRepeatActivate() {}
    virtual void OnEnablePowerup() {}
    virtual void OnDisablePowerup() {}
    virtual void OnPowerupAwake() {}

    int32_t animationValue_ = 0;

private:
    engine::Task Execute();
    void SetRiderAnimation(bool on) const;

    std::optional<Data> data_;
    bool awoken_ = false;
};

} // namespace korvan
