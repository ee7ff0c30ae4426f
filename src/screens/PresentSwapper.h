#pragma once

#include "engine/scene/Component.h"

namespace korvan {

// Dresses the front end's present box in the current theme's present
// colour (the theme's title-screen "PresentColor") when it starts: the box
// takes the colour and its lid a darker shade of it.
class PresentSwapper : public engine::Component {
public:
    void Start() override;
};

} // namespace korvan
