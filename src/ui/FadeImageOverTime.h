#pragma once

#include "engine/base/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Image;
}

namespace korvan {

// Changes its image's colour from startColor to endColor once over
// `duration` seconds of game time, then disables itself.
class FadeImageOverTime : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<FadeImageOverTime>& f);

    engine::Color startColor = engine::Color::White();
    engine::Color endColor = engine::Color::White();
    float duration = 3.0f;
    float currentTime = 0.0f;
    bool fadeComplete = false;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    engine::Ref<engine::Image> image_;
};

} // namespace korvan
