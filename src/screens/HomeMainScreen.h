#pragma once

#include <array>
#include <functional>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class CanvasGroup;
class GameObject;
class Transform;
} // namespace engine

namespace korvan {

// A tabbed front end: the main view ("HomeUI": Play, Settings and four
// screen buttons) and four tab screens ("ScreensUI") between which the
// camera glides to the place of each screen (and sub-view) under the scene
// object "CamRig". Nothing in the game opens it today; it stays usable as
// a front end of its own.
class HomeMainScreen : public engine::Component {
public:
    static constexpr int SCREEN_COUNT = 4;
    // currentScreenIndex of the main view.
    static constexpr int MAIN_VIEW = SCREEN_COUNT;

    static HomeMainScreen* instance;
    // The screen the next one opens on; after that, the first tab.
    static int openScreenIndex;

    int currentScreenIndex = MAIN_VIEW;
    int currentSubScreenIndex = 0;
    std::array<engine::GameObject*, SCREEN_COUNT> screens{};
    std::array<engine::Transform*, SCREEN_COUNT> tabs{};
    engine::Transform* currentTabIndicator = nullptr;
    // Per screen (and the main view last): the "CamRig" child's transform
    // followed by every transform below it, in hierarchy order.
    std::array<std::vector<engine::Transform*>, SCREEN_COUNT + 1> cameraScreenPositions;
    engine::Transform* sceneCameraXForm = nullptr;
    engine::GameObject* homeUI = nullptr;
    engine::GameObject* screensUI = nullptr;
    float screenTransitionSpeed = 1.0f;
    // 0..1 through the running transition; 1 at rest.
    float progression = 1.0f;
    std::function<void()> onTransitionComplete;
    engine::CanvasGroup* canvasGroup = nullptr;
    engine::Transform* currentCameraTarget = nullptr;

    void EnterScreens(int startIndex);
    void EnterMain();
    void GoToScreen(int index, std::function<void()> onComplete);
    void GoToScreen(int index, int subIndex, int contextIndex);
    void GoToScreenSubView(int subIndex, std::function<void()> onComplete);
    void GoToSettings() {}
    void EnableInteraction(bool on);
    // Play: saves the player data and starts the game.
    void Exit();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

private:
    void RetargetCamera();
};

} // namespace korvan
