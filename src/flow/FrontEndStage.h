#pragma once

#include <glm/vec3.hpp>

#include "engine/base/Color.h"

namespace engine {
class GameObject;
}

namespace korvan {

class HomeModels;

// The front end's backdrop: a vertex-coloured ground with baked light and
// shade, three lit blocks (the middle one turning, in the tint), the sun,
// trilight ambient, fog and a sky, seen by a slowly circling camera.
// The camera rig's animation controller holds the camera at the splash's
// high view until its trigger "Move" glides it down to the front's.
struct FrontEndStage {
    // What the stage's camera aims at (the rider's stage), the height it
    // frames around it there (a view of about 60 degrees) and how far (up
    // and down, in metres) its hand-held sway takes it.
    static constexpr glm::vec3 STAGE_AIM{0.0f, 1.0f, 2.0f};
    static constexpr float STAGE_FRAMING_HEIGHT = 13.2f;
    static constexpr float STAGE_SWAY = 0.04f;

    static constexpr const char* CAMERA_CONTROLLER = "Korvan/Animation/Controllers/FrontEndCamera";
    // Returns the camera rig ("CameraRig", its camera at "Sway/Main Camera").
    static engine::GameObject* Build(engine::Color tint);
    // The Home scene's dressing: the title plates the home manager dresses
    // from the theme, and the player's rider on the board on top of the
    // middle block.
    static HomeModels* Dress();
};

} // namespace korvan
