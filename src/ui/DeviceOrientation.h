#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"
#include "ui/SnapshotEvent.h"

namespace korvan {

// Reports when a rectangle that follows the screen flips between portrait
// (1) and landscape left (3); only while someone listens.
class DeviceOrientation : public engine::Component, public engine::IRectChangeReceiver {
public:
    static constexpr int UNKNOWN = 0;
    static constexpr int PORTRAIT = 1;
    static constexpr int LANDSCAPE_LEFT = 3;

    // Shared by every instance and kept across scene loads.
    static int lastOrientation;
    static SnapshotEvent<int> onOrientationChanged;

    static int GetCurrentOrientation() { return lastOrientation; }

    void Start() override;
    void OnRectTransformDimensionsChange() override;

private:
    void Check();
};

} // namespace korvan
