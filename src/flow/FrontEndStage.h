#pragma once

#include "engine/base/Color.h"

namespace korvan {

class HomeModels;

// The front end's backdrop: a vertex-coloured ground with baked light and
// shade, three lit blocks (the middle one turning, in the tint), the sun,
// trilight ambient, fog and a sky, seen by a slowly circling camera.
// The camera rig's animation controller holds the camera at the splash's
// high view until its trigger "Move" glides it down to the front's.
struct FrontEndStage {
    static constexpr const char* CAMERA_CONTROLLER = "Korvan/Animation/Controllers/FrontEndCamera";
    static void Build(engine::Color tint);
    // The Home scene's dressing: the title plates the home manager dresses
    // from the theme, and the player's rider on the board on top of the
    // middle block.
    static HomeModels* Dress();
};

} // namespace korvan
