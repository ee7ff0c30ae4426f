/*
 * Scales the source's pitch by the time scale each frame, so slow motion also sounds lower.
 */
#include "rider/TimeScalePitch.h"

#include "engine/audio/AudioSource.h"
#include "engine/base/Time.h"

#include "engine/scene/ComponentRegistry.h"

namespace korvan {

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<TimeScalePitch>("TimeScalePitch"), true);
} // namespace

void TimeScalePitch::Awake()
{
    source = GetComponent<engine::AudioSource>();
    // Multiplying from this saved pitch keeps the changes from compounding over frames.
    if (source)
        startPitch = source->pitch();
}

void TimeScalePitch::Update()
{
    if (source)
        source->SetPitch(startPitch * engine::Time::TimeScale());
}

} // namespace korvan
