#pragma once

#include <vector>

#include "ui/UIScreen.h"

namespace korvan {

// A screen whose content is all in its layout (or drawn into it by the
// screen that opened it): a title and, on its child "Back" when there is
// one, a way back to a path of the front end's top manager (Home, Front by
// default). The gamepad's BACK does the same.
class SimpleScreen : public UIScreen {
public:
    static void RegisterFields(engine::ComponentFields<SimpleScreen>& f) { f.Field("backPath", &SimpleScreen::backPath); }

    // [screen] or [screen, subScreen] of ScreenManagerMain.
    std::vector<int> backPath{0, 1};

    void Back();

    void Awake() override;
    void Enabled() override {}
    void Update() override;
};

} // namespace korvan
