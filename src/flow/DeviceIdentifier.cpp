#include "flow/DeviceIdentifier.h"

#include "engine/base/Time.h"
#include "engine/io/Prefs.h"
#include "engine/render/QualitySettings.h"
#include "ui/RenderTargetCamera.h"

namespace korvan {

bool DeviceIdentifier::SetQualityLevel(int quality)
{
    // The quality is the render-target camera's to scale: a scene without
    // one keeps its settings.
    if (!RenderTargetCamera::instance)
        return false;
    if (quality < VERY_LOW_QUALITY || quality > VERY_HIGH_QUALITY)
        return false;
    const Row& row = QUALITY_TABLE[quality];
    engine::Time::SetTargetFrameRate(row.targetFrameRate);
    engine::QualitySettings::SetLodBias(row.lodBias);
    return true;
}

void DeviceIdentifier::Start()
{
    SetQualityLevel(engine::Prefs::GetInt(QUALITY_SETTING, VERY_HIGH_QUALITY));
}

} // namespace korvan
