#pragma once

#include <glm/vec3.hpp>

#include "core/Layers.h"

namespace engine {
class GameObject;
class Transform;
} // namespace engine

namespace korvan {

class Board;
class Korvan;
class SkateController;
class TrickController;

// The player's rider object of a run, built in the game scene: the rider
// object with its collider, board controller, trick component and rider
// component; below it the jointed body on "Character/Korvan/Rider" and the
// board on "Character/Board/Board", each limb drawn as a lit block.
struct RunRider {
    // Layers of the rider's parts and of the course it rides on (the
    // game's layer table).
    static constexpr int LAYER_ENVIRONMENT = Layers::ENVIRONMENT;
    static constexpr int LAYER_HAZARD = Layers::HAZARD;
    static constexpr int LAYER_GRIND = Layers::GRIND;
    static constexpr int LAYER_KORVAN = Layers::KORVAN;
    static constexpr int LAYER_RIDER = Layers::RIDER;
    static constexpr int LAYER_BOARD = Layers::BOARD;
    static constexpr int LAYER_ATTACH = Layers::KORVAN_ATTACH;

    engine::GameObject* root = nullptr;
    Korvan* korvan = nullptr;
    SkateController* controller = nullptr;
    TrickController* tricks = nullptr;
    Board* board = nullptr;
    engine::Transform* riderSpawn = nullptr;
    engine::Transform* boardSpawn = nullptr;

    // Names the layers above (once per process).
    static void NameLayers();
    // Builds, activates and loads the rider standing at `feet`.
    static RunRider Build(const glm::vec3& feet);
};

} // namespace korvan
