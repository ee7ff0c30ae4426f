/*
 * Runs scene loads as a queue and owns the active, persistent and template scenes. LoadScene and
 * LoadSceneAsync only append a PendingLoad; EndOfFrame moves the front one through reading its
 * template, building its objects in a scene not yet loaded, and activation, which tears down the
 * old scene before waking the new one. State has no lock; only ReadResult, which a pool thread may
 * fill, is guarded by a mutex.
 */
#include "engine/scene/SceneManager.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "engine/scene/GameObject.h"
#include "engine/base/Log.h"
#include "engine/scene/RenderSettings.h"
#include "engine/io/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"
#include "engine/base/ThreadPool.h"
#include "engine/scene/internal/Runtime.h"

namespace engine {

Event<Scene&> SceneManager::sceneLoaded;
Event<const std::string&, int> SceneManager::sceneUnloaded;

namespace {
using Json = nlohmann::ordered_json;

// Progress a load reports: 0.1 once reading has started, 0.9 once built and awaiting activation.
constexpr float PROGRESS_READING = 0.1f;
constexpr float PROGRESS_BUILT = 0.9f;

struct SceneEntry {
    std::string name;
    SceneManager::Builder builder;
    std::string templatePath;
};

// The result of reading a scene template on the thread pool.
struct ReadResult {
    std::mutex mutex;
    bool done = false;
    std::optional<Json> document;
    std::string error;
    // What the objects draw with, read with the document (Templates::ReadAhead).
    std::shared_ptr<const void> readAhead;
};

struct PendingLoad {
    int buildIndex = -1;
    // The scene as registered when the load was asked for: the build list
    // may change meanwhile (a builder may even replace its own scene).
    SceneEntry entry;
    bool async = false;
    AsyncOperation op = AsyncOperation::Begin();
    // Only moves forward: Queued until EndOfFrame starts the read, Reading until the result is
    // done, Built until activation removes the load.
    enum class Stage { Queued, Reading, Built } stage = Stage::Queued;
    std::shared_ptr<ReadResult> read;
    std::unique_ptr<Scene> scene;
};

struct State {
    std::map<int, SceneEntry> buildList;
    std::unique_ptr<Scene> active;
    std::unique_ptr<Scene> persistent;
    std::unique_ptr<Scene> templates;
    std::deque<PendingLoad> loads;
    // Set only while Build runs, so that CreationScene sends new objects to the scene under
    // construction.
    Scene* building = nullptr;
};

State& S()
{
    static State s;
    return s;
}

// Creates whichever scenes are missing, so calling it repeatedly is cheap. The template scene is
// left not loaded, which keeps its objects inactive.
void EnsureScenes()
{
    auto& s = S();
    if (!s.active) {
        s.active = SceneAccess::Make("Untitled", -1);
        SceneAccess::SetLoaded(*s.active, true);
    }
    if (!s.persistent) {
        s.persistent = SceneAccess::Make("DontDestroyOnLoad", -1);
        SceneAccess::SetLoaded(*s.persistent, true);
    }
    if (!s.templates)
        s.templates = SceneAccess::Make("Templates", -1);
}

int IndexOfName(std::string_view name)
{
    // The map runs in index order, so of two scenes with the same name at 2 and 5, index 2 wins.
    for (const auto& [index, entry] : S().buildList) {
        if (entry.name == name)
            return index;
    }
    return -1;
}

void DestroySceneObjects(Scene& scene)
{
    // Objects a hook adds to the scene while it is torn down go too.
    while (!SceneAccess::roots(scene).empty()) {
        // Ref handles, because destroying one root may run hooks that destroy another.
        std::vector<Ref<GameObject>> roots;
        for (GameObject* go : SceneAccess::roots(scene))
            roots.emplace_back(go);
        // Cleared first, so the loop condition sees only roots added by hooks during this pass.
        SceneAccess::roots(scene).clear();
        for (auto& ref : roots) {
            GameObject* go = ref.Get();
            // A hook may have moved a later root elsewhere meanwhile.
            if (go && go->scene() == &scene && !go->transform()->parent())
                internal::DestroyGameObjectNow(*go, false);
        }
    }
}

void StartRead(PendingLoad& load)
{
    const SceneEntry& entry = load.entry;
    load.read = std::make_shared<ReadResult>();
    if (entry.templatePath.empty()) {
        load.read->done = true;
        return;
    }
    // The job holds its own share of the result and a copy of the path, so it can finish even if
    // the PendingLoad is moved or dropped meanwhile.
    auto read = load.read;
    std::string path = entry.templatePath;
    auto work = [read, path] {
        std::string why;
        auto doc = Resources::LoadJson(path, &why);
        std::shared_ptr<const void> ahead = doc ? Templates::ReadAhead(*doc) : nullptr;
        std::lock_guard lock(read->mutex);
        read->document = std::move(doc);
        read->readAhead = std::move(ahead);
        read->error = why.empty() ? "not found" : why;
        read->done = true;
    };
    if (load.async)
        ThreadPool::RunFrameBound(std::move(work));
    else
        work();
}

bool ReadDone(PendingLoad& load)
{
    std::lock_guard lock(load.read->mutex);
    return load.read->done;
}

// Fills a new scene from the template first and the builder second, so the builder finds the
// template's objects in place. A failed read is logged and the load goes on, so a missing template
// gives a scene with just what the builder adds.
void Build(PendingLoad& load)
{
    auto& s = S();
    const SceneEntry& entry = load.entry;
    load.scene = SceneAccess::Make(entry.name, load.buildIndex);
    Scene& scene = *load.scene;
    Scene* previous = s.building;
    s.building = &scene;
    if (!entry.templatePath.empty()) {
        std::lock_guard lock(load.read->mutex);
        const std::string source = "scene \"" + entry.name + "\" (" + entry.templatePath + ")";
        if (!load.read->document) {
            Log::Error(source + ": " + load.read->error);
        } else if (!load.read->document->is_object()) {
            Log::Error(source + ": a scene template must be a JSON object");
        } else {
            const Json& doc = *load.read->document;
            for (const auto& [key, value] : doc.items()) {
                (void)value;
                // renderSettings is accepted here but applied in Activate, so the scene still
                // showing keeps its look until the switch.
                if (key != "objects" && key != "renderSettings")
                    Log::Error(source + ": unknown key \"" + key + "\" (a scene has objects, renderSettings)");
            }
            if (auto it = doc.find("objects"); it != doc.end())
                Templates::BuildInto(scene, *it, source);
        }
    }
    if (entry.builder) {
        try {
            entry.builder(scene);
        } catch (const std::exception& e) {
            Log::Error("the builder of scene \"" + entry.name + "\" failed: " + e.what());
        }
    }
    // Restored rather than nulled, so a nested build would hand creation back to the outer scene.
    s.building = previous;
    load.op.SetProgress(PROGRESS_BUILT);
}

// Needs an active scene to replace, which EndOfFrame ensures. The new scene becomes active before
// the old one is torn down, but counts as loaded only afterwards, so its objects wake after the
// old ones are gone.
void Activate(PendingLoad& load)
{
    auto& s = S();
    std::unique_ptr<Scene> old = std::move(s.active);
    s.active = std::move(load.scene);
    const SceneEntry& entry = load.entry;

    // The old scene goes first; objects its hooks create join the new one.
    const std::string oldName = old->name();
    // Copied, like the name, because sceneUnloaded is raised after the old Scene is freed.
    const int oldIndex = old->buildIndex();
    DestroySceneObjects(*old);
    SceneAccess::SetLoaded(*old, false);
    internal::ProcessDestroyQueue();
    old.reset();
    SceneManager::sceneUnloaded.Invoke(oldName, oldIndex);

    // The read was seen finished before Build, so no lock is taken. Fields the template omits keep
    // the values in force, and hooks woken below already see the new settings.
    if (!entry.templatePath.empty() && load.read && load.read->document && load.read->document->is_object()) {
        if (auto it = load.read->document->find("renderSettings"); it != load.read->document->end()) {
            std::string error;
            if (!RenderSettings::Current().LoadJson(*it, &error))
                Log::Error("scene \"" + entry.name + "\": " + error);
        }
    }
    load.read.reset();

    Scene& scene = *s.active;
    SceneAccess::SetLoaded(scene, true);
    auto roots = SceneAccess::roots(scene);
    for (GameObject* go : roots) {
        Ref<GameObject> alive(go);
        if (alive)
            GameObjectAccess::RefreshActiveState(*go);
    }
    load.op.Complete();
    SceneManager::sceneLoaded.Invoke(scene);
}

void Enqueue(int buildIndex, bool async, AsyncOperation op)
{
    PendingLoad load;
    load.buildIndex = buildIndex;
    // The at call throws for an unknown index, so callers check HasScene first.
    load.entry = S().buildList.at(buildIndex);
    load.async = async;
    load.op = op;
    S().loads.push_back(std::move(load));
}
} // namespace

Scene& SceneAccess::TemplateScene()
{
    EnsureScenes();
    return *S().templates;
}

void SceneManager::RegisterScene(int buildIndex, std::string name, Builder builder, std::string templatePath)
{
    if (buildIndex < 0) {
        Log::Error("SceneManager::RegisterScene: build index " + std::to_string(buildIndex) + " is negative");
        return;
    }
    // Replaces an earlier entry at this index; a load already queued keeps its own copy.
    S().buildList[buildIndex] = SceneEntry{std::move(name), std::move(builder), std::move(templatePath)};
}

void SceneManager::ClearBuildList() { S().buildList.clear(); }

int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(S().buildList.size()); }
bool SceneManager::HasScene(int buildIndex) { return S().buildList.count(buildIndex) > 0; }
bool SceneManager::HasScene(std::string_view name) { return IndexOfName(name) >= 0; }

void SceneManager::LoadScene(int buildIndex)
{
    if (!HasScene(buildIndex)) {
        Log::Error("SceneManager::LoadScene: no scene at build index " + std::to_string(buildIndex));
        return;
    }
    Enqueue(buildIndex, false, AsyncOperation::Begin());
}

void SceneManager::LoadScene(std::string_view name)
{
    const int index = IndexOfName(name);
    if (index < 0) {
        Log::Error("SceneManager::LoadScene: no scene is named \"" + std::string(name) + "\"");
        return;
    }
    LoadScene(index);
}

AsyncOperation SceneManager::LoadSceneAsync(int buildIndex)
{
    AsyncOperation op = AsyncOperation::Begin();
    if (!HasScene(buildIndex)) {
        const std::string why = "no scene at build index " + std::to_string(buildIndex);
        Log::Error("SceneManager::LoadSceneAsync: " + why);
        op.Complete(why);
        return op;
    }
    Enqueue(buildIndex, true, op);
    return op;
}

AsyncOperation SceneManager::LoadSceneAsync(std::string_view name)
{
    const int index = IndexOfName(name);
    if (index < 0) {
        AsyncOperation op = AsyncOperation::Begin();
        const std::string why = "no scene is named \"" + std::string(name) + "\"";
        Log::Error("SceneManager::LoadSceneAsync: " + why);
        op.Complete(why);
        return op;
    }
    return LoadSceneAsync(index);
}

// The reference lasts until the next load is activated, which frees this scene.
Scene& SceneManager::ActiveScene()
{
    EnsureScenes();
    return *S().active;
}

Scene& SceneManager::CreationScene()
{
    EnsureScenes();
    return S().building ? *S().building : *S().active;
}

Scene& SceneManager::PersistentScene()
{
    EnsureScenes();
    return *S().persistent;
}

// Only a root can move, and never into or out of the template scene. Already being there counts as
// success.
bool SceneManager::MoveGameObjectToScene(GameObject* go, Scene& scene)
{
    if (!go || go->transform()->parent())
        return false;
    Scene* current = go->scene();
    Scene& templates = SceneAccess::TemplateScene();
    if (current == &templates || &scene == &templates)
        return false;
    if (current == &scene)
        return true;
    if (current)
        SceneAccess::RemoveRoot(*current, go);
    SceneAccess::AddRoot(scene, go);
    GameObjectAccess::SetSceneRecursive(*go, &scene);
    GameObjectAccess::RefreshActiveState(*go);
    return true;
}

bool SceneManager::HasPendingWork() { return !S().loads.empty(); }

// Takes an async load through at least three calls: the first starts the read, a later one builds,
// and a later one still activates if allowed. A synchronous load passes all stages in one call. An
// async load held back by allowSceneActivation blocks every load behind it.
void SceneManager::EndOfFrame()
{
    EnsureScenes();
    auto& loads = S().loads;
    // Loads run one after another; a synchronous one completes in this frame
    // unless an earlier load is still held.
    while (!loads.empty()) {
        PendingLoad& load = loads.front();
        if (load.stage == PendingLoad::Stage::Queued) {
            StartRead(load);
            load.stage = PendingLoad::Stage::Reading;
            load.op.SetProgress(PROGRESS_READING);
            if (load.async)
                return; // the read runs in the background from here
        }
        if (load.stage == PendingLoad::Stage::Reading) {
            if (!ReadDone(load))
                return;
            // A builder may queue another load here; push_back on a deque leaves the reference
            // load valid.
            Build(load);
            load.stage = PendingLoad::Stage::Built;
            if (load.async)
                return; // activation is at the earliest one frame later
        }
        if (!load.async || load.op.allowSceneActivation()) {
            // Taken off the queue before activation, so a hook that loads another scene appends to
            // the queue and this loop picks that up.
            PendingLoad done = std::move(load);
            loads.pop_front();
            Activate(done);
            continue;
        }
        return;
    }
}

void SceneManager::Reset()
{
    auto& s = S();
    s.loads.clear();
    s.building = nullptr;
    EnsureScenes();
}

// Template objects outlast the live ones, and the last call leaves fresh, empty scenes, so the
// accessors work after a shutdown.
void SceneManager::Shutdown()
{
    auto& s = S();
    EnsureScenes();
    // Pending loads first (nothing in them woke), then the live scenes.
    for (auto& load : s.loads) {
        if (load.scene)
            DestroySceneObjects(*load.scene);
    }
    s.loads.clear();
    s.building = nullptr;
    DestroySceneObjects(*s.active);
    DestroySceneObjects(*s.persistent);
    internal::ProcessDestroyQueue();
    Templates::Clear();
    DestroySceneObjects(*s.templates);
    s.active.reset();
    s.persistent.reset();
    s.templates.reset();
    EnsureScenes();
}

} // namespace engine
