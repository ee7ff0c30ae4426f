#pragma once

#include "engine/base/Event.h"

namespace korvan {

// An object that can be knocked loose from where it stands (a pickup, a
// pushed or shrunk object, a pedestrian, a loose section body): shadows,
// impact effects and walkers on it listen to let go of the ground.
class IUngroundable {
public:
    virtual ~IUngroundable() = default;
    virtual engine::Event<>& onUnground() = 0;
};

} // namespace korvan
