#pragma once

#include "engine/scene/Ref.h"

namespace engine {

class Selectable;

// How a selectable hands the selection on for moves (gamepad, keys):
// None; Horizontal or Vertical (automatic, along one axis only);
// Automatic (the nearest selectable in the direction of the move); or
// Explicit (the selectable named for each direction).
struct Navigation {
    enum class Mode { None = 0, Horizontal = 1, Vertical = 2, Automatic = 3, Explicit = 4 };

    Mode mode = Mode::Automatic;
    // Automatic modes: past the last selectable in a direction, go round to
    // the farthest one on the other side.
    bool wrapAround = false;
    Ref<Selectable> selectOnUp;
    Ref<Selectable> selectOnDown;
    Ref<Selectable> selectOnLeft;
    Ref<Selectable> selectOnRight;
};

} // namespace engine
