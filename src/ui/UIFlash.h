#pragma once

#include "engine/animation/AnimationCurve.h"
#include "engine/base/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class CanvasGroup;
class Image;
} // namespace engine

namespace korvan {

// A short full-screen flash whose alpha follows a curve over `time` seconds
// of real time.
class UIFlash : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<UIFlash>& f);

    engine::Ref<engine::Image> image;
    engine::Ref<engine::CanvasGroup> group;
    engine::AnimationCurve curve = engine::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
    float time = 0.25f;
    float flashTimeRemaining = 0.0f;
    float maxAlpha = 0.75f;

    // Restarts the flash in that colour; the alpha moves from the next frame.
    void Flash(const engine::Color& color);

    void Update() override;
};

} // namespace korvan
