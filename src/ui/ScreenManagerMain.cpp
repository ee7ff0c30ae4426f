/*
 * Starts the top-level screen tree, or sends the player to the splash scene if the game data is
 * not loaded yet. On the normal path Awake publishes `instance`, collects the screens by name and
 * opens a path of up to two indexes.
 */
#include "ui/ScreenManagerMain.h"

#include <string>

#include "core/GameData.h"
#include "engine/scene/SceneManager.h"

namespace korvan {

ScreenManagerMain* ScreenManagerMain::instance = nullptr;
std::optional<std::vector<int>> ScreenManagerMain::openTreeOnLoad;
engine::Hook<void(int)> ScreenManagerMain::setSplashNextScene;
engine::Hook<void(const char*, engine::Color)> ScreenManagerMain::setGlobalColor;

void ScreenManagerMain::Awake()
{
    if (!GameData::IsLoaded()) {
        // The save is loaded by the splash scene, which then opens Home.
        setSplashNextScene.Invoke(HOME_SCENE);
        engine::SceneManager::LoadScene(SPLASH_SCENE);
        // Leaves before `instance` is set and before openTreeOnLoad is used, so a requested path
        // is kept for a later Awake.
        return;
    }
    instance = this;
    setGlobalColor.Invoke("globalColor", engine::Color::White());
    std::vector<std::string> names(std::begin(SCREEN_NAMES), std::end(SCREEN_NAMES));
    FindScreens(names);
    // An empty path opens nothing, and entries past the second are ignored.
    const std::vector<int>& path = openTreeOnLoad ? *openTreeOnLoad : defaultOpenTree;
    if (path.size() >= 2)
        Open(path[0], path[1]);
    else if (path.size() == 1)
        Open(path[0], -1);
    // `path` may refer to the vector inside openTreeOnLoad, so the reset has to follow the Open
    // calls. It makes the request good for one load.
    openTreeOnLoad.reset();
}

void ScreenManagerMain::OnDestroy()
{
    if (instance == this)
        instance = nullptr;
}

} // namespace korvan
