#pragma once

#include <functional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/base/Color.h"

namespace engine {
class GameObject;
class Text;
class Transform;
} // namespace engine

namespace korvan {

class CoinBlinger;
class CrashScreen;
class HeadStartDialog;
class ReviveScreen;
class UITricks;

// The run's overlays that have no packaged layout: the crash screen, the
// revive offer, the head-start offer, the trick chain line and the
// house-ad card, built from plain panels, labels and buttons on a canvas.
// Sizes are canvas units of a 1280 x 720 reference screen.
class RunOverlays {
public:
    // A rectangle anchored at `anchor` of its parent (0..1 each way), of
    // `size`, with an image of `colour` (none when alpha is 0 and
    // `raycast` is false).
    static engine::GameObject* Panel(const std::string& name, engine::Transform* parent, glm::vec2 anchor,
                                     glm::vec2 size, engine::Color colour, bool raycast = false);
    // A panel stretched over its parent.
    static engine::GameObject* Fill(const std::string& name, engine::Transform* parent, engine::Color colour,
                                    bool raycast = false);
    // Centred text over its parent; a translation key when `key` is set.
    static engine::Text* Label(const std::string& name, engine::Transform* parent, int fontSize,
                               const std::string& key = "");
    // A button with a translated label that runs `action` when pressed
    // (none: the screen it belongs to wires it by name).
    static engine::GameObject* Button(const std::string& name, engine::Transform* parent, glm::vec2 anchor,
                                      glm::vec2 size, const std::string& key, std::function<void()> action,
                                      engine::Color colour = engine::Color(0.98f, 0.62f, 0.16f, 1.0f));

    // The crash screen (inactive): a tap anywhere ("Skip") ends the slow
    // motion early.
    static CrashScreen* BuildCrash(engine::Transform* canvas);
    // The revive offer (inactive): the ring, the key tally, spend a key,
    // watch a video, no thanks, and a tap elsewhere hurries the countdown.
    static ReviveScreen* BuildRevive(engine::Transform* canvas);
    // The head-start popup (inactive) under the game-over screen, offering
    // the power-ups a run can start with.
    static HeadStartDialog* BuildHeadStart(engine::Transform* parent);
    // The trick chain line of the HUD.
    static UITricks* BuildTricks(engine::Transform* hud);

    // The coin fly-in of a scene's coin rewards, the last child of
    // `canvas` so far (put it after the screens to draw over them): a
    // point at the canvas's lower-left corner whose pooled coins are small
    // coin swatches placed by their anchored position, in canvas units.
    // `canvasHeight` is the canvas's reference height (the scatter stays
    // inside it).
    static constexpr float COIN_SIZE = 28.0f;
    static inline const engine::Color COIN_COLOUR{1.0f, 0xD2 / 255.0f, 0x3F / 255.0f, 1.0f};
    static CoinBlinger* BuildCoinFlyIn(engine::Transform* canvas, float canvasHeight);
};

} // namespace korvan
