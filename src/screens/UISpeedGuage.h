#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace korvan {

// The HUD's speed gauge: the fill is the board's speed factor (forward speed
// over the maximum overspeed, 0..1); the marker rides up the gauge at the
// ground speed's share of the maximum overspeed.
class UISpeedGuage : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<UISpeedGuage>& f)
    {
        f.Field("fill", &UISpeedGuage::fill).Field("speed", &UISpeedGuage::speed);
    }

    engine::Ref<engine::Image> fill;
    engine::Ref<engine::RectTransform> speed;
    bool isInit = false;

    void Update() override;
    void OnDisable() override { isInit = false; }
};

} // namespace korvan
