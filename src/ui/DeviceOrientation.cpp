/*
 * Derives the orientation from a rectangle's proportions, at start and on each size change, and
 * tells subscribers only when it differs from the shared last value.
 */
#include "ui/DeviceOrientation.h"

#include "engine/scene/GameObject.h"

namespace korvan {

int DeviceOrientation::lastOrientation = DeviceOrientation::UNKNOWN;
SnapshotEvent<int> DeviceOrientation::onOrientationChanged;

void DeviceOrientation::Start()
{
    Check();
}

void DeviceOrientation::OnRectTransformDimensionsChange()
{
    Check();
}

void DeviceOrientation::Check()
{
    if (onOrientationChanged.Empty())
        return;
    auto* rect = GetComponent<engine::RectTransform>();
    if (!rect)
        return;
    glm::vec2 size = rect->rect().size();
    // A square counts as portrait.
    int orientation = size.x > size.y ? LANDSCAPE_LEFT : PORTRAIT;
    if (orientation != lastOrientation) {
        // Stored before the event, so subscribers calling GetCurrentOrientation already see the
        // new value.
        lastOrientation = orientation;
        onOrientationChanged.Invoke(orientation);
    }
    lastOrientation = orientation;
}

} // namespace korvan
