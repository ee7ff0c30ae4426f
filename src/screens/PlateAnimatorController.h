#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Animator;
}

namespace korvan {

// Drives the front end's stage plates (and, once, the camera) between the
// splash, home, customisation and prize-wheel locations.
class PlateAnimatorController : public engine::Component {
public:
    enum class Location { Splash = 0, Home = 1, Costume = 2, Wheel = 3 };

    struct Move {
        const char* trigger = nullptr; // nullptr: nothing to fire
        Location to = Location::Splash;
    };

    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Animator> cameraAnimator;
    Location currentLocation = Location::Splash;
    bool cameraMovedToHome = false;

    // The trigger and new location of each move from each location.
    static Move ToHome(Location from);
    static Move ToCustomise(Location from);
    static Move ToWheel(Location from);

    void GotoHome() { Apply(ToHome(currentLocation)); }
    void GotoCustomise() { Apply(ToCustomise(currentLocation)); }
    void GotoWheel() { Apply(ToWheel(currentLocation)); }

    void LateUpdate() override;

private:
    void Apply(const Move& move);
};

} // namespace korvan
