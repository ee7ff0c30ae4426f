#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {
class AudioSource;
}

namespace korvan {

class TriggerZone;

// A tram rings its bell (the audio source of its child "Bell") whenever
// something enters its horn sensor (the trigger zone in or below its child
// "HornSensor").
class Tram : public engine::Component {
public:
    TriggerZone* hornSensor = nullptr;
    engine::AudioSource* bell = nullptr;

    static void RegisterFields(engine::ComponentFields<Tram>& f) { (void)f; }

    void RingBell();
    int bellsRung() const { return bellsRung_; }

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    int bellsRung_ = 0;
    bool counted_ = false;
};

} // namespace korvan
