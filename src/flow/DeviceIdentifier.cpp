/*
 * Applies a stored quality level as a frame rate target and a level-of-detail bias.
 * SetQualityLevel does nothing without a RenderTargetCamera, so AddToScene creates that first.
 */
#include "flow/DeviceIdentifier.h"

#include "engine/base/Time.h"
#include "engine/io/Prefs.h"
#include "engine/scene/GameObject.h"
#include "engine/render/QualitySettings.h"
#include "ui/RenderTargetCamera.h"

namespace korvan {

bool DeviceIdentifier::SetQualityLevel(int quality)
{
    // The level applies to a scene that can draw at a reduced size.
    if (!RenderTargetCamera::instance)
        return false;
    if (quality < VERY_LOW_QUALITY || quality > VERY_HIGH_QUALITY)
        return false;
    // The range check above keeps the index inside the table; level 2 gives 30 frames a second and
    // a bias of 0.8.
    const Row& row = QUALITY_TABLE[quality];
    engine::Time::SetTargetFrameRate(row.targetFrameRate);
    engine::QualitySettings::SetLodBias(row.lodBias);
    return true;
}

void DeviceIdentifier::AddToScene()
{
    engine::GameObject::Create("RenderTargetCamera")->AddComponent<RenderTargetCamera>();
    engine::GameObject::Create("DeviceIdentifier")->AddComponent<DeviceIdentifier>();
}

void DeviceIdentifier::Start()
{
    // With no stored setting the top row applies.
    SetQualityLevel(engine::Prefs::GetInt(QUALITY_SETTING, VERY_HIGH_QUALITY));
}

} // namespace korvan
