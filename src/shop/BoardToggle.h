#pragma once

#include <vector>

#include "engine/base/Event.h"
#include "engine/base/Hook.h"
#include "engine/scene/Component.h"

namespace engine {
class GameObject;
}

namespace korvan {

class SkateController;

// On an object of a board model: the objects of the model shown or hidden
// by scene (in the game or the shop), before and after the intro, and on a
// crash of the board two levels above it. The board resets its toggles for
// every new run.
class BoardToggle : public engine::Component {
public:
    // The front end's scene (its build index): the shop lists apply there.
    static constexpr int FRONT_END_SCENE = 2;
    // The run's intro starting and ending (the run raises them), and whether
    // one is playing now.
    static engine::Event<> introStarted;
    static engine::Event<> introEnded;
    static engine::Hook<bool()> introPlaying;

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
    void OnIntroStarted();
    void OnIntroEnded();
    // A crashed flag of `controller`: acts on a true flag of this board's rider.
    void OnCrashSet(SkateController& controller, bool crashed);

    void OnEnable() override;
    void OnDisable() override;

private:
    engine::EventToken crashToken_ = 0;
    engine::EventToken introStartToken_ = 0;
    engine::EventToken introEndToken_ = 0;
};

} // namespace korvan
