/*
 * Sets the intensity of a light on the same object in each frame.
 */
#include "rider/LightOscillator.h"

#include <cmath>

#include "engine/base/Mathf.h"
#include "engine/base/Time.h"
#include "engine/render/Light.h"
#include "engine/scene/GameObject.h"

namespace korvan {

void LightOscillator::Update()
{
    // Shifts the sine from -1..1 to 0..1: a sine of 0 gives 0.5, halfway between the two
    // intensities.
    if (auto* light = GetComponent<engine::Light>())
        light->intensity = engine::Mathf::Lerp(minIntensity, maxIntensity,
                                               (std::sin(engine::Time::GameTime() * speed) + 1.0f) * 0.5f);
}

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<LightOscillator>("LightOscillator"), true);
}

} // namespace korvan
