#pragma once

#include <vector>

#include "engine/scene/Ref.h"
#include "ui/ScreenManager.h"

namespace engine {
class GameObject;
}

namespace korvan {

class PlateAnimatorController;

// The customisation entry: costume, board and boost tabs, each with its
// selection plate.
class MeScreen : public ScreenManager {
public:
    enum class Screen { Costumes = 0, Boards = 1, Boosts = 2 };
    static constexpr const char* SCREEN_NAMES[] = {"Costumes", "Boards", "Boosts"};

    std::vector<engine::GameObject*> tabSelectionPlates;
    engine::Ref<PlateAnimatorController> plateAnimator;

    void Open(int screen, int subScreen = -1) override;
    void Back();

    void Awake() override;
    void OnEnable() override;
    void Update() override;
};

} // namespace korvan
