#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "course/LightBakeParams.h"
#include "engine/base/Event.h"
#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Task.h"

namespace engine {
class GameObject;
class SeededRandom;
class Transform;
} // namespace engine

namespace korvan {

class GenerationRules;
class ObjectPool;
class SequenceProducer;
class VertexBakeConfig;
class WorldSection;

// The game scene's course builder. When created it takes the run's seed,
// level axiom and rules hashes from the seed hook, loads the course and prop
// grammars, builds the prop pool and the section pool and opens the course's
// sequence producer. From StartBuild on it keeps the course end at least
// minDistanceFromEnd ahead of the target (adding at most one section a
// frame) and recycles the oldest section once the target is more than
// minDistanceFromStart past its end (at most one a frame).
//
// Every course choice is drawn from one generator in a fixed order: the
// axiom's production at creation, the start section's seed in StartBuild,
// then per added section the producer's draws up to the next terminal and
// the section's seed. A seed, the axiom and the two rules hashes therefore
// rebuild the same course.
//
// The grammars, the seed, hashes and axiom, the held templates and the
// section pool (an object kept across scene loads) live for the process;
// the prop pool and the course links live with the scene. Main thread only.
class WorldBuilder : public engine::Component {
public:
    static constexpr int MAX_START_SECTIONS = 40;
    // StartBuild's bound on tries, failed ones included.
    static constexpr int MAX_START_ATTEMPTS = 400;
    static constexpr const char* SECTION_POOL_NAME = "Section_Pool";
    static constexpr const char* PROP_POOL_NAME = "Prop_Pool";
    static constexpr const char* START_SECTION_NAME = "StartSection";
    static constexpr const char* COMMON_PROPS = "Common/Props";

    // ---- process-wide state ----
    static WorldBuilder* instance;
    static std::string axiom;
    static int32_t rngSeed;
    static std::optional<std::string> rulesHash;
    static std::optional<std::string> propRulesHash;
    // Sets the four statics above; called once when a builder is created.
    static engine::Hook<void()> GetRNGSeed;
    static std::shared_ptr<GenerationRules> rules;
    static std::shared_ptr<GenerationRules> prop_rules;
    static int32_t rulesState;
    static engine::Ref<ObjectPool> sectionsPool;
    static int32_t sectionsPoolTheme;
    static std::optional<std::vector<engine::GameObject*>> sections1;
    static int32_t sections1ThemeIndex;
    static std::optional<std::vector<engine::GameObject*>> props1;
    static std::optional<std::vector<engine::GameObject*>> props2;
    static engine::Event<WorldSection*> onWorldSectionAdded;

    // ---- scene data ----
    float sectionZOffset = 0.0f;
    int32_t minDistanceFromEnd = 140;
    int32_t minDistanceFromStart = 120;
    // Resource path of the sections' bake configuration.
    std::string bakeConfigPath;
    // The light whose direction bakes section lighting when the theme does not override it.
    engine::Ref<engine::GameObject> bakeLight;
    bool sectionPoolingOnAwake = true;
    bool warmPropsOnAwake = true;

    static void RegisterFields(engine::ComponentFields<WorldBuilder>& f);

    // ---- per scene ----
    engine::Ref<engine::Transform> target;
    engine::Ref<WorldSection> firstSection;
    engine::Ref<WorldSection> lastSection;
    std::unique_ptr<SequenceProducer> sequence;
    std::shared_ptr<engine::SeededRandom> rng;
    engine::Ref<ObjectPool> propsPool;
    bool paused = false;
    bool hasSectionPools() const { return hasSectionPools_; }
    VertexBakeConfig* bakeConfig() const { return bakeConfig_; }
    // The light baked into section meshes: the theme's when it overrides
    // lighting, else bakeLight's (the scene's sun without one), white × 1.03.
    LightBakeParams SectionLight() const;

    WorldBuilder();
    ~WorldBuilder() override;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void StartBuild(engine::Transform* followTarget);
    void Pause() { paused = true; }
    void UnPause() { paused = false; }
    WorldSection* GetFirstSection() const { return firstSection.Get(); }
    WorldSection* GetLastSection() const { return lastSection.Get(); }
    WorldSection* GetSectionAtWorldZ(float z) const;
    void ForEachActiveSection(const std::function<void(WorldSection&)>& action) const;

    static std::shared_ptr<GenerationRules> GetRules() { return rules; }
    static std::shared_ptr<GenerationRules> GetPropRules() { return prop_rules; }
    static int32_t GetPropRulesStateForTheme() { return rulesState; }

    engine::GameObject* GetProp(std::string_view name);
    engine::GameObject* GetPrefab(std::string_view name) const;
    void DespawnProp(engine::GameObject* prop);

    // Load the section templates (of the course grammar's symbols) and the
    // prop folders spread over frames (read on the thread pool, built a
    // few a frame); `onProgress` hears each frame's progress, 0 to 1.
    static engine::Task PreloadAsync(bool holdReferences, std::function<void(float)> onProgress = {});
    static engine::Task PreloadPropsAsync(bool holdReferences, std::function<void(float)> onProgress = {});
    engine::Task PoolSectionsAsync();

    // Tears the course down into the section pool.
    void CleanUpScene();
    static void ThemeTearDown();
    static void UnloadSectionMeshes(int exceptTheme);

    static std::vector<std::string> GetCulledSectionSymbols();
    static std::vector<engine::GameObject*> GetCulledSectionObjects();

    void LogCounts() const;

    // The default seed hook of a new run (no replay): seed -1, both hashes
    // none, "Level" once the player passed the easy course, else "Level_Easy".
    static void NewRunSeed();
    // Forgets every process-wide value (tests; a new program run).
    static void ResetStatics();
    // Lets go of the section pool and the templates held between scenes
    // (the engine destroys every object when it shuts down).
    static void ReleaseHeldTemplates();

    // Adds the next section of the sequence; false when none was added.
    bool AddSection();

    // The template paths of sections and props.
    static std::string SectionsFolder();
    static std::string PropsFolder();

private:
    void PoolSections();
    void RecycleFirst();
    static std::vector<engine::GameObject*> LoadFolder(const std::string& folder);
    static std::vector<std::string> FolderTemplatePaths(const std::string& folder);
    static engine::Task LoadAllSpread(std::vector<std::string> paths, std::vector<engine::GameObject*>& out,
                                      const std::function<void(float)>& onProgress);
    static std::vector<std::string> SectionNames(const GenerationRules& grammar);
    static engine::GameObject* MakeSectionPoolObject(const std::vector<engine::GameObject*>& templates,
                                                     bool prewarm);

    VertexBakeConfig* bakeConfig_ = nullptr;
    bool hasSectionPools_ = false;
};

} // namespace korvan
