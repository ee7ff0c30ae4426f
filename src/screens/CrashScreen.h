#pragma once

#include "ui/UITweenScreen.h"

namespace korvan {

// Shown over the slow-motion crash; its skip control ends the crash state
// early. Each crash starts unskipped.
class CrashScreen : public UITweenScreen {
public:
    bool skipped = false;

    void OnClick_Skip() { skipped = true; }
    void Enabled() override {}
    void OnDisable() override { skipped = false; }
};

} // namespace korvan
