#pragma once

#include <cstdint>

#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"
#include "engine/scene/Component.h"

namespace engine {
class Text;
class Animator;
} // namespace engine

namespace korvan {

// An animated counter: eases its shown number toward the value source with
// critically damped smoothing and, when `animateChanges` is set, plays "+n"
// or "-n" on each change of the target.
class UIItemValue : public engine::Component {
public:
    static constexpr float VALUE_THRESHOLD = 0.3f;

    template <class Self>
    static void RegisterFields(engine::ComponentFields<Self>& f)
    {
        f.Field("UIText", &UIItemValue::UIText)
            .Field("dampSpeed", &UIItemValue::dampSpeed)
            .Field("animateChanges", &UIItemValue::animateChanges);
    }

    engine::Ref<engine::Text> UIText;
    float valueCounter = -1.0f;
    int32_t currentValue = -1;
    int32_t targetValue = -1;
    float dampSpeed = 0.3f;
    float dampVelocity = 0.0f;
    bool animateChanges = false;
    engine::Animator* animator = nullptr;
    engine::Text* deltaText = nullptr;

    virtual int32_t GetValue() = 0;
    virtual void Updated() {}
    virtual void Enabled() {}
    virtual void Disabled() {}

    void Refresh(int32_t value);
    void Animate(int32_t delta);
    void SetValueImmediate(int32_t value);
    void AnimateImmediate(int32_t value);

    // One step of the easing; Update runs it with the fixed physics step.
    void Tick(float step);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
};

} // namespace korvan
