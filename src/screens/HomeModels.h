#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"

namespace engine {
class Animator;
class GameObject;
class Transform;
} // namespace engine

namespace korvan {

class BoardSkin;
class Costume;
class HomeScreen;

// The front end's stage models: the theme's start-screen set (resource root
// + "/StartScreen/" + its models name) created under this object, and on it
// the player's rider in the saved costume standing on the saved board (at
// the set's "Rider" and "Board" anchors, or at this object). It installs the
// home screen's refresh hooks and refreshes the models whenever the saved
// selection changes (a costume, a board part, a special board, the rider).
class HomeModels : public engine::Component {
public:
    static constexpr const char* BODY_MODEL = "Korvan/Riders/Body";
    // The rider's feet above the board's anchor (deck and trucks).
    static constexpr float BOARD_STANCE = 0.15f;

    // The set's name; empty: the current theme's title record names it.
    std::string modelsName;

    engine::GameObject* models = nullptr;
    Costume* costume = nullptr;
    // Plays the character's home idle on the body.
    engine::Animator* animator = nullptr;
    // The animator of the rider's face (on its head), once it has a set.
    engine::Animator* faceAnimator = nullptr;
    BoardSkin* board = nullptr;

    // Hands the stage board to the home screen as its preview and lifts it
    // (done at the start for the scene's home screen).
    void Attach(HomeScreen* home);
    // Loads the saved costume and face on the rider.
    void RefreshCostume();
    // Loads the saved board; gives its deck and truck heights.
    glm::vec2 RefreshBoard();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    using Selection = std::array<int32_t, 10>;
    static Selection SavedSelection();
    Selection shown_{};
    // The home animation set the animator plays.
    std::string idleSet_;
};

} // namespace korvan
