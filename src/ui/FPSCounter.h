#pragma once

#include <array>
#include <string_view>

#include "engine/scene/Component.h"

namespace engine {
class Text;
}

namespace korvan {

// A frame-rate readout on a text: the average of the per-frame rates over
// `updateInterval` real seconds, red below 10, yellow below 30, else green.
class FPSCounter : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<FPSCounter>& f)
    {
        f.Field("updateInterval", &FPSCounter::updateInterval);
    }

    float updateInterval = 0.5f;
    float accum = 0.0f;
    int frames = 0;
    float timeleft = 0.0f;
    engine::Text* text = nullptr;

    // "60.12 FPS": the rate's hundredths truncated, kept below 1000 (the
    // readout wraps there); written into a reused buffer.
    std::string_view ToNumber(float fps);

    void Awake() override;
    void Start() override { timeleft = updateInterval; }
    void Update() override;
    // One frame of `delta` real seconds.
    void Tick(float delta);

private:
    std::array<char, 11> buffer_{};
};

} // namespace korvan
