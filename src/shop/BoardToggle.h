#pragma once

#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
}

namespace korvan {

// On an object of a board model: the objects of the model shown or hidden
// by scene (in the game or the shop), before and after the intro, and on a
// crash. The board resets its toggles for every new run.
class BoardToggle : public engine::Component {
public:
    std::vector<engine::GameObject*> hideInGame;
    std::vector<engine::GameObject*> showInGame;
    std::vector<engine::GameObject*> hideOnCrash;
    std::vector<engine::GameObject*> showOnCrash;
    std::vector<engine::GameObject*> hideInShop;
    std::vector<engine::GameObject*> showInShop;
    std::vector<engine::GameObject*> hideBeforeIntro;
    std::vector<engine::GameObject*> showAfterIntro;

    // Crash-only objects hidden, the others of the crash lists shown.
    void Reset();
};

} // namespace korvan
