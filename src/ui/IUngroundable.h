#pragma once

#include "engine/base/Event.h"

namespace korvan {

// A course object that can be knocked off the ground (a pedestrian hit, a
// pickup collected, a prop repelled or resized, a loose body tipped over);
// it raises onUnground when that happens.
class IUngroundable {
public:
    virtual ~IUngroundable() = default;
    virtual engine::Event<>& onUnground() = 0;
};

} // namespace korvan
