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
// component; below it the animation controller on "Character", the skinned
// rider body with its ragdoll on "Character/Korvan/Rider" (dressed in the
// saved costume) and the board on "Character/Board/Board" (built from the
// saved board's parts).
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
    // The rider body model, below the resource root.
    static constexpr const char* BODY_MODEL = "Riders/Body";
    // The particle effects of the board (the landing dust by its effect
    // name, the grind sparks' template below the resource root).
    static constexpr const char* LANDING_DUST = "Dust";
    static constexpr const char* GRIND_SPARKS = "ParticleFX/Templates/Sparks";
    // The crowd ambience hears pedestrians (on the layer of that name) this
    // close to the rider.
    static constexpr float AMBIENCE_RADIUS = 15.0f;
    static constexpr const char* PEDESTRIAN_LAYER = "Pedestrian";
    // The body's ankles above its soles.
    static constexpr float ANKLE_HEIGHT = 0.06f;

    engine::GameObject* root = nullptr;
    Korvan* korvan = nullptr;
    SkateController* controller = nullptr;
    TrickController* tricks = nullptr;
    Board* board = nullptr;
    engine::Transform* riderSpawn = nullptr;
    engine::Transform* boardSpawn = nullptr;

    // Names the layers above (once per process).
    static void NameLayers();
    // Ties the rider's parts to the run: the character's run animation set,
    // the saved costume and the saved board, which follows its skin whenever
    // the skin rebuilds its parts (done by Build).
    static void InstallHooks();
    // Builds, activates and loads the rider standing at `feet`.
    static RunRider Build(const glm::vec3& feet);
};

} // namespace korvan
