#pragma once

#include <functional>
#include <string>

#include "engine/base/Event.h"
#include "ui/UITweenScreen.h"

namespace engine {
class Animator;
class Button;
class GameObject;
class Text;
} // namespace engine

namespace korvan {

// Shown over a watched run: "Buttons/Skip" ends the playback (the game-over
// screen follows), "Screenshot" switches photo mode, and the "Feedback" line
// shows the replay controller's notes, each restarting the note's animation.
// The gamepad's BACK or MENU skips as well.
class ReplayScreen : public UITweenScreen {
public:
    template <class Self>
    static void RegisterFields(engine::ComponentFields<Self>& f)
    {
        UITweenScreen::RegisterFields(f);
    }

    engine::Button* skipBtn = nullptr;
    engine::Button* screenshotButton = nullptr;
    engine::GameObject* feedback = nullptr;
    engine::Animator* feedbackTextAnimator = nullptr;
    engine::Text* feedbackText = nullptr;

    // What the buttons do (the run installs them; unset ones do nothing).
    std::function<void()> endPlayback;
    std::function<void()> screenshotMode;

    void OnSkipClicked();
    void DisplayFeedbackText(const std::string& text);
    bool skipped() const { return skipped_; }

    void Awake() override;
    void Enabled() override;
    void OnDisable() override;
    void Update() override;

private:
    engine::EventToken feedbackToken_ = 0;
    bool skipped_ = false;
};

} // namespace korvan
