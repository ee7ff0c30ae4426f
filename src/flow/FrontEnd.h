#pragma once

#include "engine/base/Color.h"
#include "engine/scene/Component.h"

namespace engine {
class GameObject;
}

namespace korvan {

class FrontScreen;

// The front end's wait for the player. The Home scene's screens (the top
// manager and its Home, Me and store entries) come from the "Home" layout
// under a canvas with an event system; Play on the front screen fades out
// and the run begins through the bridge scene. A key press, or a tap or
// click that lands on no button, does what Play does while the front
// screen shows. Also drives the splash's hand-over to it.
class FrontEnd : public engine::Component {
public:
    static constexpr const char* BRIDGE_SCENE = "Bridge";
    static constexpr const char* LAYOUT = "Korvan/UI/Home";
    // The front end ignores input this long after it shows (a tap that
    // ended the last run must not start the next one).
    static constexpr float INPUT_GRACE = 0.5f;

    bool starting() const { return starting_; }
    // Whether this frame's input asks to start: a start key, or a press of
    // a button or touch that no screen element takes.
    static bool StartPressed();
    // Builds the screens: a canvas, the event system, the layout. False (with
    // the screens left out) when the layout cannot be read.
    bool BuildScreens();
    // The front screen while it shows.
    FrontScreen* front() const;
    // Loads the game scene through the bridge (the front screen's Play ends here).
    void StartGame();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    engine::GameObject* screens = nullptr;

private:
    float shown_ = 0.0f;
    FrontScreen* shownFront_ = nullptr;
    bool starting_ = false;
};

} // namespace korvan
