#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/base/Event.h"
#include "engine/base/Hook.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"
#include "missions/MissionsSystem.h"
#include "screens/PauseScreen.h"
#include "ui/TweenSet.h"
#include "ui/UIScreen.h"

namespace engine {
class EngineSystem;
class Text;
class Animator;
class GameObject;
class RectTransform;
} // namespace engine

namespace korvan {

class TweenSet;


// The screen shown while the rider is in play: counters, cinematic bars,
// the first-run tutorial panel, feedback line, mission toast, crash-effect
// icon, ghost marker and the pause and photo buttons. Its parts are found
// by child path when the screen object is created.
class HUDScreen : public UIScreen {
public:
    // Crash-effect types in icon order (None is -1).
    static constexpr std::array<const char*, 4> CRASH_EFFECT_NAMES{"HamsterBall", "LowGravity", "RocketPack",
                                                                    "BombBoost"};

    static void RegisterFields(engine::ComponentFields<HUDScreen>& f)
    {
        f.Field("pauseScreen", &HUDScreen::pauseScreen)
            .Field("blackbars", &HUDScreen::blackbars)
            .Field("ghostMarkerYOfset", &HUDScreen::ghostMarkerYOfset);
    }

    engine::Ref<engine::Text> feedbackText;
    engine::Animator* feedbackTextAnimator = nullptr;
    engine::Ref<engine::Text> toastieTextTitle;
    engine::Ref<engine::Text> toastieTextDesc;
    engine::Animator* toastieTextAnimator = nullptr;
    engine::GameObject* ghostMarker = nullptr;
    engine::Ref<engine::Text> ghostMarkerText;
    float ghostMarkerYOfset = 50.0f;
    engine::GameObject* tutorialRoot = nullptr;
    engine::Ref<engine::Text> tutorialText;
    engine::GameObject* tutorialAnimatorObject = nullptr;
    std::array<engine::GameObject*, 4> crashEffectObjs{};
    engine::Ref<TweenSet> blackbars;
    engine::Ref<PauseScreen> pauseScreen;

    // The game scene's HUD while it exists.
    static HUDScreen* instance;
    engine::Animator* tutorialAnimator() const;

    // Feedback notes from the replay controller, raised by the run.
    static engine::Event<std::string> onFeedback;
    // A replay is being challenged or played: no tutorial then.
    bool replayActive = false;

    void ShowWidgets(bool show, bool immediate);
    void StartCinematicMode();
    void EndCinematicMode();
    bool isCinematicMode() const;
    void InitTutorial();
    void SkipTutorial();
    void SetTutorialText(const std::string& text);
    void CompleteTutorial();
    void ShowLogo(bool show, bool immediate);
    void UpdateCrashEffectDisplay(int index);
    void DisplayFeedbackText(const std::string& text);
    void MissionCompleted(const MissionsSystem::Notice& stub);
    void Pause();

    // The marker's text and lift for a ghost `distance` ahead; the lift is
    // clamp(yOffset - distance, 10, yOffset).
    static float GhostMarkerLift(float distance, float yOffset);
    // Places the marker for ghost and player positions on the course (z is
    // the course axis) given the ghost head's canvas point; hidden unless
    // the ghost is ahead.
    void GhostMarkerLogic(const glm::vec3& ghostHead, const glm::vec3& player, const glm::vec2& ghostCanvasPoint);

    // A raced ghost as the run's camera sees it in one frame: the ghost's
    // head and the player rider in the world, and the head's viewport point
    // (0..1 across the view, z its depth in front of the camera).
    struct GhostView {
        glm::vec3 ghostHead{0.0f};
        glm::vec3 player{0.0f};
        glm::vec3 viewportPoint{0.0f};
    };
    // Set by the run for a race: this frame's view of the ghost, or nothing
    // while no ghost rides. Every frame it answers, the marker follows it.
    static engine::Hook<std::optional<GhostView>()> ghostRace;
    // Places the marker for one frame's view of the ghost, taken into the
    // canvas the HUD is drawn on. A head behind the camera has no place on
    // the screen: the marker hides.
    void GhostMarkerLogic(const GhostView& view);
    // Hides the marker (no race, or the race's ghost is gone).
    void HideGhostMarker();
    // One frame of the marker while the race hook is set: it follows the
    // hook's view, or hides when the hook answers nothing. Runs each frame
    // once every LateUpdate is over (the ghost and the follow camera have
    // moved), so the marker sits on the head as the frame draws it.
    void FollowGhost();

    // The screen recorder's marker (shown while it records).
    engine::GameObject* recordingMarker = nullptr;

    HUDScreen();
    ~HUDScreen() override;
    void Awake() override;
    void Enabled() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

private:
    TweenSet* Widgets();
    TweenSet* Logo();
    TweenSet* widgets_ = nullptr;
    TweenSet* logo_ = nullptr;
    engine::EventToken feedbackToken_ = 0;
    engine::EventToken toastToken_ = 0;
    std::unique_ptr<engine::EngineSystem> markerStep_;
};

} // namespace korvan
