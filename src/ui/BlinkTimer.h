#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "ui/IBlinkTimer.h"

namespace korvan {

// Blinks the visuals of its object before something runs out: after
// `delay` seconds of game time the visuals toggle every 1/8 s, every 1/16 s
// in the last second, then the timer disables itself. The visuals are the
// drawing components (UI graphics and renderers) of its object and of its
// descendants active under it that are enabled at the first show.
class BlinkTimer : public engine::Component, public IBlinkTimer {
public:
    float remaining = 0.0f;
    float delay = 0.0f;
    bool isShown() const { return isShown_; }

    void Play(float delay, float time) override;
    void Show(bool show);
    size_t rendererCount() const { return renderers_.size(); }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void BuildList();

    std::vector<engine::Ref<engine::Component>> renderers_;
    bool built_ = false;
    bool isShown_ = true;
};

} // namespace korvan
