#pragma once

namespace korvan {

// The scene table of the game: the splash (0), the game scene "Level" (1),
// the front end "Home" (2), the bridge between them (3) and the start
// animatic (4), played before the splash at a new player's first launch.
struct GameScenes {
    static constexpr int SPLASH = 0;
    static constexpr int LEVEL = 1;
    static constexpr int HOME = 2;
    static constexpr int BRIDGE = 3;
    static constexpr int ANIMATIC = 4;

    static void Register();
};

} // namespace korvan
