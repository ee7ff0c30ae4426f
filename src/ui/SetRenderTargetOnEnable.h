#pragma once

#include "engine/scene/Component.h"

namespace korvan {

// A camera that joins the reduced-resolution picture when it is switched
// on (the action camera): while the render target owner exists, the camera
// on its object draws into the owner's current target.
class SetRenderTargetOnEnable : public engine::Component {
public:
    void OnEnable() override;
};

} // namespace korvan
