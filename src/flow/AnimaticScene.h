#pragma once

namespace engine {
class GameObject;
}

namespace korvan {

// The start animatic, played once at the very first launch of a new player
// before the splash: three seconds in which the rider, on the saved board in
// the saved costume, rolls across the front of the home stage while the
// camera pulls back and up from beside it to the splash's view, between
// letterbox bars, and the game's title pops in. Its AnimaticSequence then
// loads the splash and tells it to go straight into the first run; a key,
// button or tap cuts it short.
struct AnimaticScene {
    // The camera's, the rider's and the title's moves.
    static constexpr const char* CONTROLLER = "Korvan/Animation/Controllers/Animatic";
    static constexpr const char* DEFAULT_LOGO = "UI/Logos/Korvan";
    // The height around the rider the camera frames, whatever its distance.
    static constexpr float RIDER_FRAMING_HEIGHT = 7.5f;

    // Builds the scene being loaded; returns its root (the animatic).
    static engine::GameObject* Build();
};

} // namespace korvan
