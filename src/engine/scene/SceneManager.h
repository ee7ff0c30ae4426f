#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/scene/AsyncOperation.h"
#include "engine/base/Event.h"

namespace engine {

class GameObject;
class Scene;

// The scenes of the build list, by index and by name. A scene is filled by a
// builder registered in code, a scene template (a JSON resource:
// {"objects": [object trees...], "renderSettings": {...}}), or both
// (template first). Loading a scene replaces the active one: its objects are
// destroyed with their hooks, except those kept across loads
// (Object::DontDestroyOnLoad). Main thread only.
class SceneManager {
public:
    // Fills a scene while it is loaded; objects created inside go into it.
    using Builder = std::function<void(Scene&)>;

    // Registers (or replaces) the scene at a build index.
    static void RegisterScene(int buildIndex, std::string name, Builder builder = {},
                              std::string templatePath = {});
    static void ClearBuildList();
    static int sceneCountInBuildSettings();
    static bool HasScene(int buildIndex);
    static bool HasScene(std::string_view name);

    // Replaces the active scene at the end of the current frame (so it is
    // safe from any hook); the new scene's objects wake then and start in
    // the next frame. An unknown scene is refused with an error.
    static void LoadScene(int buildIndex);
    static void LoadScene(std::string_view name);

    // Loads a scene in the background: its template is read on the thread
    // pool, then the scene is built (progress 0.9). While activation is not
    // allowed it stays at 0.9; once allowed, at the end of a frame, it
    // replaces the active scene and the operation is done (progress 1).
    // Loads run one after another in request order. An unknown scene gives
    // an operation that is done and failed.
    static AsyncOperation LoadSceneAsync(int buildIndex);
    static AsyncOperation LoadSceneAsync(std::string_view name);

    static Scene& ActiveScene();
    // The scene new objects join: the one being built, else the active one.
    static Scene& CreationScene();
    // The scene of objects kept across loads.
    static Scene& PersistentScene();
    // Moves a root object (with its children) into another scene; false for
    // a child object or a template, or into the template store.
    static bool MoveGameObjectToScene(GameObject* go, Scene& scene);

    // Raised after a scene was activated and its objects woke.
    static Event<Scene&> sceneLoaded;
    // Raised after a scene's objects were destroyed.
    static Event<const std::string&, int> sceneUnloaded;

private:
    friend class Engine;
    friend struct SceneAccess;
    static void Reset();
    static void Shutdown();
    static void EndOfFrame();
    static bool HasPendingWork();
};

} // namespace engine
