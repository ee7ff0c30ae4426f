#pragma once

#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class Image;
class Text;
} // namespace engine

namespace korvan {

class ThemeButton;

// The theme menu: the current theme's name and icon on the button
// "Current", which opens and closes the list "List" of the other active
// themes (one ThemeButton each, copies of the list's "Info").
class ThemeSelector : public engine::Component {
public:
    engine::GameObject* themeList = nullptr;
    engine::Text* currentName = nullptr;
    engine::Image* currentIcon = nullptr;
    std::vector<ThemeButton*> buttons;

    void ToggleList();

    void Awake() override;
    void Start() override;
};

} // namespace korvan
