#pragma once

#include "engine/scene/Component.h"
#include "ui/DeviceMargin.h"

namespace korvan {

// Marks a rectangle below a DeviceMargin that follows the safe insets on
// the edges of its listener's constraints.
class DeviceMarginElement : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<DeviceMarginElement>& f);

    DeviceMargin::Listener listener;
    // The edges that follow the insets (DeviceMargin::Edge flags), set in the scene.
    int constraints = 0;

    // Fills the listener's rectangle with this object's own, and its
    // constraints with the scene's when set.
    void Init();
};

} // namespace korvan
