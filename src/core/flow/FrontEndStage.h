#pragma once

#include "engine/base/Color.h"

namespace korvan {

class HomeModels;

// The front end's backdrop: a vertex-coloured ground with baked light and
// shade, three lit blocks (the middle one turning, in the tint), the sun,
// trilight ambient, fog and a sky, seen by a slowly circling camera.
struct FrontEndStage {
    static void Build(engine::Color tint);
    // The Home scene's dressing on the stage: the player's rider on the
    // board in front of the blocks, turned to the camera's start.
    static HomeModels* Dress();
};

} // namespace korvan
