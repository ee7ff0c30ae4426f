#pragma once

#include <optional>

#include "engine/base/Color.h"
#include "engine/scene/Component.h"

namespace korvan {

// Tints the lesson's texts and pictures with the current theme's tutorial
// colour number `colorIndex` (1 is the first): the object's text and image
// (a distance-field image is an image), each one it has.
class TutorialColorSwapper : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<TutorialColorSwapper>& f)
    {
        f.Field("colorIndex", &TutorialColorSwapper::colorIndex);
    }

    int colorIndex = 1;

    // The theme's colour number `index`; none when the theme or the colour is missing.
    static std::optional<engine::Color> ThemeColor(int index);

    void Start() override;
};

} // namespace korvan
