#pragma once

#include "engine/scene/Ref.h"

namespace engine {
class GameObject;
}

namespace korvan {

// One take of the intro cut-scene: the object holding the take's cameras
// and actors, how long it is shown (game seconds) and whether the scene's
// main light is turned half round for it.
struct IntroTake {
    engine::Ref<engine::GameObject> takeParent;
    float duration = 1.0f;
    bool flipMainLight = false;
};

} // namespace korvan
