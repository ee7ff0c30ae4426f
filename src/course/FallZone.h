#pragma once

#include "course/CrashZone.h"

namespace korvan {

// A crash zone under a gap or off the course, with a camera marker for the
// fall.
class FallZone : public CrashZone {
public:
    engine::Ref<engine::Transform> cameraTarget;
    float maxCameraHeight = 5.0f;

    FallZone() { crashType = CrashType::Fall; }

    static void RegisterFields(engine::ComponentFields<FallZone>& f)
    {
        CrashZone::RegisterFields(f);
        f.Field("cameraTarget", &FallZone::cameraTarget);
        f.Field("maxCameraHeight", &FallZone::maxCameraHeight);
    }
};

} // namespace korvan
