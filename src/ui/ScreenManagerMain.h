#pragma once

#include <optional>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Hook.h"
#include "ui/ScreenManager.h"

namespace korvan {

// The front end's top screen manager in the Home scene: opens the screen
// path chosen before the scene was loaded, or its default path.
class ScreenManagerMain : public ScreenManager {
public:
    // The children of the manager's object carry exactly these names.
    enum class Screen { Home = 0, Me = 1, PrizeWheel = 2, Social = 3, Shop = 4, PackScreen = 5 };
    static constexpr const char* SCREEN_NAMES[] = {"Home", "Me", "PrizeWheel", "Social", "Shop", "PackScreen"};
    static constexpr int HOME_SCENE = 2;
    static constexpr int SPLASH_SCENE = 0;

    static void RegisterFields(engine::ComponentFields<ScreenManagerMain>& f)
    {
        ScreenManager::RegisterFields(f);
        f.Field("defaultOpenTree", &ScreenManagerMain::defaultOpenTree);
    }

    // The manager of the current Home scene (set when created, cleared when
    // it goes with its scene).
    static ScreenManagerMain* instance;
    // The path the next Home scene opens; consumed once.
    static std::optional<std::vector<int>> openTreeOnLoad;
    // Tells the splash loader which scene to open after loading the save.
    static engine::Hook<void(int scene)> setSplashNextScene;
    // Sets a global shader colour of the renderer.
    static engine::Hook<void(const char* name, engine::Color colour)> setGlobalColor;

    std::vector<int> defaultOpenTree{0};

    // [screen] or [screen, subScreen]; set just before loading Home.
    static void SetOpeningTree(std::vector<int> order) { openTreeOnLoad = std::move(order); }

    using ScreenManager::Open;
    void Open(Screen screen, int subIndex) { Open(static_cast<int>(screen), subIndex); }

    void Awake() override;
    void OnDestroy() override;
};

} // namespace korvan
