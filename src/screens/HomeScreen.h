#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/base/Hook.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "ui/ScreenManager.h"

namespace engine {
class GameObject;
class Transform;
} // namespace engine

namespace korvan {

// The front end's Home entry: a screen manager of seven sub-screens found
// by name, the stage rider and board, the present indicator and, on a
// locked game version, a full-screen lockout that leads to the store page.
class HomeScreen : public ScreenManager {
public:
    enum class Screen { Splash = 0, Front = 1, Missions = 2, Settings = 3, Credits = 4, Zindle = 5, Present = 6 };
    static constexpr const char* SCREEN_NAMES[] = {"Splash", "Front", "Missions", "Settings", "Credits", "Zindle", "Present"};

    static HomeScreen* instance;
    // The lockout follows GameManager::gameVersionLocked, which the remote
    // version check sets when it blacklists this build.
    // Opens the platform store's page of the game.
    static engine::Hook<void()> openStorePage;
    // A present is waiting (daily or seasonal).
    static engine::Hook<bool()> presentAvailable;
    // Reloads the stage rider's saved costume and the stage board, giving the
    // board's deck and truck heights (the stage dressing installs it).
    static engine::Hook<void()> refreshCostume;
    static engine::Hook<glm::vec2()> refreshBoard;

    static void RegisterFields(engine::ComponentFields<HomeScreen>& f)
    {
        ScreenManager::RegisterFields(f);
        f.Field("present", &HomeScreen::presentIndicator);
    }

    engine::Transform* boardPreview = nullptr;
    engine::GameObject* present = nullptr;
    // The present indicator as the layout names it (taken into `present`).
    engine::Ref<engine::GameObject> presentIndicator;
    glm::vec3 boardZeroPos{0.0f};

    using ScreenManager::Open;
    void Open(Screen screen) { ScreenManager::Open(static_cast<int>(screen), -1); }
    void RefreshCostume();
    void RefreshBoard();
    // The board's lift above its zero position for a deck and truck height.
    static float BoardLift(float deckHeight, float truckHeight);

    void Awake() override;
    void Enabled() override;
    // Runs pending deep links; shows the lockout once the version check
    // locks the game (it answers while the front end runs).
    void Update() override;
    void OnDestroy() override;

private:
    void ShowLockout();
    bool lockoutShown_ = false;
};

} // namespace korvan
