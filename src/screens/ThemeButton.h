#pragma once

#include "engine/base/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

class KorvanThemeInfo;

// One entry of the theme selector's list: the theme's name and icon, its
// "Selected" image in the selected colour for the current theme, and a
// click that makes its theme the player's and reloads the scene on it.
class ThemeButton : public engine::Component {
public:
    static constexpr float FADE_TIME = 0.2f;

    engine::Color selectedColour{0.98f, 0.62f, 0.16f, 1.0f};
    engine::Color unselectedColour{0.2f, 0.25f, 0.3f, 1.0f};

    static void RegisterFields(engine::ComponentFields<ThemeButton>& f)
    {
        f.Field("selectedColour", &ThemeButton::selectedColour);
        f.Field("unselectedColour", &ThemeButton::unselectedColour);
    }

    int themeIndex() const { return themeIndex_; }

    // Fills and wires the button for the theme at `themeIndex`.
    void Load(int themeIndex, const KorvanThemeInfo& themeInfo);
    // What a click does: for another theme than the current one, stores the
    // preference, makes it current, fades out (0.2 s, the sound too) and
    // loads the active scene again.
    void Select();

private:
    int themeIndex_ = -1;
    bool wired_ = false;
};

} // namespace korvan
