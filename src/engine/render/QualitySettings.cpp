/*
 * Holds two settings shared by the whole program; setters raise low input to a floor, so
 * SetLodBias(0) stores 0.0001.
 */
#include "engine/render/QualitySettings.h"

#include <algorithm>

namespace engine {

namespace {
float bias = 1.0f;
int maximumLevel = 0;
} // namespace

float QualitySettings::lodBias() { return bias; }
void QualitySettings::SetLodBias(float value) { bias = std::max(value, 1e-4f); }
int QualitySettings::maximumLODLevel() { return maximumLevel; }
void QualitySettings::SetMaximumLODLevel(int level) { maximumLevel = std::max(level, 0); }
void QualitySettings::Reset()
{
    // Must match the initial values above.
    bias = 1.0f;
    maximumLevel = 0;
}

} // namespace engine
