#pragma once

#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"
#include "ui/UITweenScreen.h"

namespace engine {
class Text;
}

namespace korvan {

// The pause overlay: Resume counts 3-2-1 over real time before the game
// time runs again; Restart and Home leave the run without it counting as a
// finished run.
class PauseScreen : public UITweenScreen {
public:
    template <class Self>
    static void RegisterFields(engine::ComponentFields<Self>& f)
    {
        UITweenScreen::RegisterFields(f);
        f.Field("countdownTxt", &PauseScreen::countdownTxt).Field("resumeWaitTime", &PauseScreen::resumeWaitTime);
    }

    engine::Ref<engine::Text> countdownTxt;
    float resumeWaitTime = 3.0f;
    int currentNumber = -1;
    float resumeTime = 0.0f;
    bool unpausing = false;
    bool exiting = false;

    void Resume();
    void Exit(bool restart);
    void OnClick_DebugItems();
    void OnClick_ResetTutorial();
    void OnClick_ResetIntroWatched();

    void Awake() override;
    void Enabled() override;
    void Update() override;
};

} // namespace korvan
