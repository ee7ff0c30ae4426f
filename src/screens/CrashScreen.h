#pragma once

#include "ui/UITweenScreen.h"

namespace korvan {

// Shown over the slow-motion crash; its skip control ends the crash state
// early. Each crash starts unskipped.
class CrashScreen : public UITweenScreen {
public:
    bool skipped = false;

    void OnClick_Skip() { skipped = true; }
    // The skip control is the button "Skip" (usually the whole screen).
    void Awake() override;
    void Enabled() override {}
    void OnDisable() override { skipped = false; }
};

} // namespace korvan
