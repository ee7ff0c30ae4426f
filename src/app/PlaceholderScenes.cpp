#include "PlaceholderScenes.h"

#include "engine/scene/AsyncOperation.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Task.h"
#include "engine/base/Time.h"

namespace {

using namespace engine;

// Waits, then loads the next scene in the background with its activation
// held for a few frames, as the real splash and bridge do.
class PlaceholderLoader : public Component {
public:
    std::string nextScene;
    float wait = 1.0f;

    void Start() override { StartTask(LoadNext()); }

private:
    Task LoadNext()
    {
        co_await WaitSeconds(wait);
        AsyncOperation op = SceneManager::LoadSceneAsync(nextScene);
        op.SetAllowSceneActivation(false);
        // Named first: see the compiler caution in engine/Task.h.
        WaitUntil loaded([op] { return op.progress() >= 0.9f; });
        co_await loaded;
        co_await NextFrame();
        op.SetAllowSceneActivation(true);
        co_await op;
    }
};

void AddLoader(const char* objectName, std::string next, float wait)
{
    auto* loader = GameObject::Create(objectName)->AddComponent<PlaceholderLoader>();
    loader->nextScene = std::move(next);
    loader->wait = wait;
}

} // namespace

void RegisterPlaceholderScenes()
{
    SceneManager::RegisterScene(0, "Splash", [](Scene&) {
        Time::SetTargetFrameRate(60);
        Time::SetFixedDeltaTime(1.0f / 30.0f);
        AddLoader("Splash", "Home", 1.0f);
    });
    SceneManager::RegisterScene(1, "Level", [](Scene&) { AddLoader("Level", "Home", 3.0f); });
    SceneManager::RegisterScene(2, "Home", [](Scene&) { AddLoader("Home", "Bridge", 2.0f); });
    SceneManager::RegisterScene(3, "Bridge", [](Scene&) { AddLoader("Bridge", "Level", 0.25f); });
}
