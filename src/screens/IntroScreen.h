#pragma once

#include "ui/UIScreen.h"

namespace korvan {

// The run's overlay while the intro cut-scene plays: nothing of its own
// (the cut-scene fills the view; the HUD's black bars frame it).
class IntroScreen : public UIScreen {
public:
    void Enabled() override;
};

} // namespace korvan
