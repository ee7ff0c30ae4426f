#pragma once

#include <string>

#include "engine/scene/Component.h"

namespace korvan {

// Shows the current theme's title logo, once at start: on a mesh renderer
// (a billboard) as its material's main texture, on a UI image as its
// picture. Nothing when the theme names no logo.
class LogoSwapper : public engine::Component {
public:
    // The logo's resource path for the current theme; empty when none.
    static std::string CurrentLogo();

    void Start() override;
};

} // namespace korvan
