/*
 * Chooses between two preset view sizes by screen shape: an aspect of 1.33 takes the 4:3 value,
 * while exactly 1.5 keeps the default. Without a camera only the aspect is stored.
 */
#include "rider/AspectRatioFOV.h"

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"

namespace korvan {

void AspectRatioFOV::Apply(float aspectRatio)
{
    aspect = aspectRatio;
    if (!cam)
        return;
    const bool narrow = aspect < 1.5f;
    if (isOrtho)
        cam->orthographicSize = narrow ? fourThreeOrthoSize : defaultOrthoSize;
    else
        cam->fieldOfView = narrow ? fourThreeFOV : defaultFOV;
}

void AspectRatioFOV::Start()
{
    if (!cam)
        cam = gameObject()->GetComponent<engine::Camera>();
    if (cam)
        Apply(cam->aspect());
}

} // namespace korvan
