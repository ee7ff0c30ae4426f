#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/scene/Ref.h"
#include "ui/UIScreen.h"

namespace korvan {

// A screen that owns child screens by index and shows one at a time; a
// child may be a manager again, which makes a tree opened by a path of two
// indexes.
class ScreenManager : public UIScreen {
public:
    template <class Self>
    static void RegisterFields(engine::ComponentFields<Self>& f)
    {
        f.Field("defaultScreen", &ScreenManager::defaultScreen);
    }

    std::vector<engine::Ref<UIScreen>> screens;
    // The child shown; -1 for none.
    int current = -1;
    // The sub-screen handed to a child manager opened without one.
    int defaultScreen = 0;

    void Enabled() override {}

    virtual UIScreen* Get(int screen) const;
    // Shows child `screen` (deactivating the one shown, without its hide
    // transition) unless it is already current; a child manager is then
    // opened at `subScreen`, or at this manager's defaultScreen when
    // subScreen is negative. An index with no child is ignored.
    virtual void Open(int screen, int subScreen);

    // Takes each named descendant's screen into `screens` and deactivates it.
    // False when a name matches no screen (a set-up error; that slot stays empty).
    bool FindScreens(std::span<const std::string> screenNames);
    bool isShowingScreen(int screenId) const { return screenId == current; }
};

} // namespace korvan
