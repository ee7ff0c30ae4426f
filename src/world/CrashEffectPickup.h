#pragma once

#include <array>

#include "engine/base/Hook.h"
#include "world/CrashEffect.h"
#include "world/Pickup.h"

namespace korvan {

// The crash-effect pickup: cycles through the four effect icons in game
// time, and grants the kind shown at the moment of contact. At most one is on
// the course at a time, and none once the rider owns a crash effect. The
// start of its cycle passes through two replay hooks so that a recorded run
// shows the same cycle.
class CrashEffectPickup : public Pickup {
public:
    static constexpr int START_VALUES = 5;
    static constexpr const char* TYPE_CRASH_EFFECT = "crasheffect";

    static CrashEffectPickup* active;
    // The start value of a new pickup's cycle (-1: draw one).
    static engine::Hook<int()> HandleGetCrashEffectIter;
    // Told every start value that was drawn.
    static engine::Hook<void(int)> AddCrashEffectIterToCurrent;

    std::array<engine::GameObject*, CrashEffect::TYPE_COUNT> effectObjs{};
    float effectShowDuration = 1.0f;
    float switchTime = 0.0f;
    int effectIndex = 0;

    static void RegisterFields(engine::ComponentFields<CrashEffectPickup>& f)
    {
        Pickup::RegisterFields(f);
        f.Field("effectShowDuration", &CrashEffectPickup::effectShowDuration);
    }

    // The kind shown now; always one of the four (the start value 4, not
    // yet advanced, counts as the first kind).
    CrashEffect::Type activeType() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void ShowIcon();
};

} // namespace korvan
