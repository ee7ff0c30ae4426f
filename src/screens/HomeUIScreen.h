#pragma once

#include "engine/scene/Component.h"

namespace engine {
class CanvasGroup;
}

namespace korvan {

class HomeMainScreen;

// The base of a tab screen of the tabbed front end: its canvas group and
// the front end among its parents, both found on first use.
class HomeUIScreen : public engine::Component {
public:
    virtual void Init() {}
    virtual void SetContextIndex(int index) { (void)index; }

    void EnableInteraction(bool on);
    void SetAlpha(float alpha);
    HomeMainScreen* main();

private:
    engine::CanvasGroup* group();
    engine::CanvasGroup* cg_ = nullptr;
    HomeMainScreen* main_ = nullptr;
};

} // namespace korvan
