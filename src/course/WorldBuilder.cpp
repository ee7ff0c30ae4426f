/*
 * Builds an endless-style course by chaining pooled sections along +z in front of a target and
 * recycling those left behind. Awake loads the grammars, seeds the generator and sets up the pools
 * and the symbol sequence; Start finds the scene's first section; StartBuild lays the opening
 * stretch; Update then extends and trims it. The sections form a doubly linked list between
 * firstSection and lastSection. The section pool, grammars and held templates are static, so they
 * can be prepared before a builder exists and reused by a later one, with a theme index recording
 * which theme the pool was made for.
 */
#include "course/WorldBuilder.h"

#include <cmath>
#include <set>

#include <glm/gtc/quaternion.hpp>

#include "core/GameData.h"
#include "core/Global.h"
#include "core/ObjectPool.h"
#include "course/GenerationRules.h"
#include "course/SequenceProducer.h"
#include "course/ThemeInfo.h"
#include "course/ThemeInfoSet.h"
#include "course/VertexBakeConfig.h"
#include "course/WorldSection.h"
#include "engine/base/Log.h"
#include "engine/base/SeededRandom.h"
#include "engine/io/Resources.h"
#include "engine/render/Light.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FieldCodec.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"

namespace korvan {

WorldBuilder* WorldBuilder::instance = nullptr;
// Start symbol given to the sequence in Awake. NewRunSeed chooses between this and "Level_Easy".
std::string WorldBuilder::axiom = "Level";
// A negative value means that no seed has been chosen; 0 is a valid seed.
int32_t WorldBuilder::rngSeed = -1;
std::optional<std::string> WorldBuilder::rulesHash;
std::optional<std::string> WorldBuilder::propRulesHash;
engine::Hook<void()> WorldBuilder::GetRNGSeed;
std::shared_ptr<GenerationRules> WorldBuilder::rules;
std::shared_ptr<GenerationRules> WorldBuilder::prop_rules;
int32_t WorldBuilder::rulesState = 0;
// The pool's object outlives scene loads, so a later builder can find it filled. sectionsPoolTheme
// must be kept in step with it.
engine::Ref<ObjectPool> WorldBuilder::sectionsPool;
// Theme index the pooled sections were made for, or -1 when they belong to none.
int32_t WorldBuilder::sectionsPoolTheme = -1;
// Templates loaded ahead by PreloadAsync. Pooling uses them once and then drops them; an absent
// list means the folder has to be loaded.
std::optional<std::vector<engine::GameObject*>> WorldBuilder::sections1;
int32_t WorldBuilder::sections1ThemeIndex = -1;
std::optional<std::vector<engine::GameObject*>> WorldBuilder::props1;
std::optional<std::vector<engine::GameObject*>> WorldBuilder::props2;
engine::Event<WorldSection*> WorldBuilder::onWorldSectionAdded;

namespace {

std::vector<std::string> ThemeStates()
{
    if (ThemeInfo* theme = ThemeInfo::current())
        return theme->stateFlags;
    return {};
}

std::string ThemeName()
{
    if (ThemeInfo* theme = ThemeInfo::current())
        return theme->name;
    return {};
}

} // namespace

void WorldBuilder::RegisterFields(engine::ComponentFields<WorldBuilder>& f)
{
    f.Field("sectionZOffset", &WorldBuilder::sectionZOffset);
    f.Field("minDistanceFromEnd", &WorldBuilder::minDistanceFromEnd);
    f.Field("minDistanceFromStart", &WorldBuilder::minDistanceFromStart);
    f.Field("bakeConfig", &WorldBuilder::bakeConfigPath);
    f.Field("bakeLight", &WorldBuilder::bakeLight);
    f.Field("sectionPoolingOnAwake", &WorldBuilder::sectionPoolingOnAwake);
    f.Field("warmPropsOnAwake", &WorldBuilder::warmPropsOnAwake);
}

WorldBuilder::WorldBuilder() = default;
WorldBuilder::~WorldBuilder()
{
    // Compared first because a newer builder may already have taken the slot in its own Awake.
    if (instance == this)
        instance = nullptr;
}

std::string WorldBuilder::SectionsFolder()
{
    return Global::ResourceRoot() + "/Sections";
}

std::string WorldBuilder::PropsFolder()
{
    return Global::ResourceRoot() + "/Props";
}

std::vector<std::string> WorldBuilder::FolderTemplatePaths(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& path : engine::Resources::ListFolder(folder)) {
        auto located = engine::Resources::Locate(path, {".json"});
        if (!located || located->extension() != ".json")
            continue; // meshes and other files beside the templates
        out.push_back(path);
    }
    return out;
}

std::vector<engine::GameObject*> WorldBuilder::LoadFolder(const std::string& folder)
{
    std::vector<engine::GameObject*> out;
    for (const auto& path : FolderTemplatePaths(folder)) {
        if (engine::GameObject* tpl = engine::Templates::Load(path))
            out.push_back(tpl);
    }
    return out;
}

// Polls one asynchronous load once per frame and reports its progress, ending with 1. Both out and
// onProgress are references held across suspensions, so the caller must keep them alive until the
// task ends; the callers here do so by awaiting it with their own locals.
engine::Task WorldBuilder::LoadAllSpread(std::vector<std::string> paths, std::vector<engine::GameObject*>& out,
                                         const std::function<void(float)>& onProgress)
{
    engine::AsyncResult<std::vector<engine::GameObject*>> load = engine::Templates::LoadAllAsync(std::move(paths));
    while (!load.isDone()) {
        if (onProgress)
            onProgress(load.progress());
        co_await engine::NextFrame();
    }
    if (onProgress)
        onProgress(1.0f);
    out = load.result();
}

void WorldBuilder::Awake()
{
    instance = this;
    if (!bakeConfigPath.empty())
        bakeConfig_ = VertexBakeConfig::FromResource(bakeConfigPath);
    if (bakeConfig_)
        bakeConfig_->Load(ThemeName());

    // Any earlier seed is dropped before the hook runs, so a GetRNGSeed handler has to set rngSeed
    // on each Awake. If it is still negative afterwards, a fresh one is drawn.
    rngSeed = -1;
    if (GetRNGSeed)
        GetRNGSeed();
    if (rngSeed < 0) {
        engine::SeededRandom fresh;
        rngSeed = fresh.Next();
    }
    // Section seeds are drawn from this generator and the sequence receives the same one. An
    // added, removed or reordered draw therefore shifts the results after it, even for the same
    // seed.
    rng = std::make_shared<engine::SeededRandom>(rngSeed);

    const std::string root = Global::ResourceRoot();
    rules = GenerationRules::FromResource(root + "/rules", rulesHash.value_or(""));
    prop_rules = GenerationRules::FromResource(root + "/prop_rules", propRulesHash.value_or(""));
    const std::vector<std::string> states = ThemeStates();
    // This state comes from the prop grammar. The course grammar works out its own from the same
    // labels further down, and the two values must not be swapped.
    rulesState = prop_rules ? prop_rules->GetLogicState(states) : 0;

    // Lists held by PreloadPropsAsync are used as they are. An empty but present list counts as
    // loaded, so its folder isn't read again.
    if (!props1)
        props1 = LoadFolder(COMMON_PROPS);
    if (!props2)
        props2 = LoadFolder(PropsFolder());
    engine::GameObject* propPoolObject = engine::GameObject::Create(PROP_POOL_NAME);
    propsPool = propPoolObject->AddComponent<ObjectPool>();
    // Init reports bad template lists by throwing; the error is logged and the builder carries on
    // with the pool object it has.
    try {
        propsPool->Init(std::vector<std::vector<engine::GameObject*>>{*props1, *props2}, warmPropsOnAwake);
    } catch (const std::invalid_argument& e) {
        engine::Log::Error(std::string("WorldBuilder: ") + e.what());
    }

    if (sectionPoolingOnAwake)
        PoolSections();
    hasSectionPools_ = sectionPoolingOnAwake;

    const int32_t courseState = rules ? rules->GetLogicState(states) : 0;
    sequence = std::make_unique<SequenceProducer>(rules, axiom, rng, courseState);

    if (sectionPoolingOnAwake)
        VertexBakeConfig::SaveAllBakes();
}

void WorldBuilder::Start()
{
    if (lastSection)
        return; // found already (set up by hand before the first frame)
    if (engine::GameObject* start = engine::GameObject::Find(START_SECTION_NAME)) {
        if (WorldSection* section = start->GetComponent<WorldSection>())
            lastSection = section;
    }
    if (!lastSection)
        engine::Log::Error("WorldBuilder: the scene has no \"StartSection\"");
}

// Needs Awake to have made the sequence and lastSection to be set, by Start or by hand; otherwise
// only the target is stored. The start section is generated first, so it takes the first section
// seed.
void WorldBuilder::StartBuild(engine::Transform* followTarget)
{
    target = followTarget;
    WorldSection* start = lastSection.Get();
    if (!start || !followTarget || !sequence)
        return;
    start->Generate(rng->Next());
    const float targetZ = followTarget->position().z;
    // Only sections actually added count toward the cap; a symbol that adds
    // nothing (an unknown template) is passed over, within a bound on the
    // attempts so that a grammar of nothing but such symbols still ends.
    int added = 0;
    for (int attempts = 0; added < MAX_START_SECTIONS && attempts < MAX_START_ATTEMPTS; ++attempts) {
        WorldSection* last = lastSection.Get();
        // The gap is truncated to whole units before comparing: with a minimum of 100, a gap of
        // 99.9 counts as 99 and another section is added.
        if (!last || !last->endPoint)
            break;
        // This check reads "EndPoint" even for a reversed last section.
        if (static_cast<int>(last->endPoint->position().z - targetZ) >= minDistanceFromEnd)
            break;
        if (AddSection())
            ++added;
        else if (sequence->Exhausted())
            break;
    }
    // Recycling begins after the start section. That one belongs to the scene, not the pool, so it
    // must not enter the list RecycleFirst releases from.
    firstSection = start->next;
}

// Takes the next symbol, fetches the section of that name from the pool, joins it to the end of
// the course and generates it. Returns false when nothing was added. Once an object has been taken
// from the pool, each failing path has to release it again.
bool WorldBuilder::AddSection()
{
    if (!sequence || !sectionsPool)
        return false;
    int32_t mode = 0;
    const std::string* symbol = sequence->GetNextSymbol(mode);
    if (!symbol || symbol->empty())
        return false;
    std::string_view name = *symbol;
    // A leading '-' asks for the section turned round: "-Hill" uses the template "Hill" placed
    // with its EndPoint at the join.
    const bool isReversed = name.front() == '-';
    if (isReversed)
        name.remove_prefix(1);
    engine::GameObject* object = sectionsPool->GetObject(name);
    if (!object) {
        engine::Log::Warning("WorldBuilder: no section template \"" + std::string(name) + "\"");
        return false;
    }
    WorldSection* section = object->GetComponent<WorldSection>();
    WorldSection* last = lastSection.Get();
    if (!section || !last || !last->GetEndPoint()) {
        sectionsPool->ReleaseObject(object);
        return false;
    }
    // Set before Generate runs, so the mode that came with the symbol is already in place.
    section->modeFlags = mode;
    // Join point for the new section. The offset is subtracted, so a positive value makes
    // neighbours overlap: an end at z 50 with an offset of 2 joins at z 48.
    const glm::vec3 p = last->GetEndPoint()->position() - glm::vec3(0.0f, 0.0f, sectionZOffset);
    engine::Transform* root = object->transform();
    engine::Transform* startMarker = root->Find("StartPoint");
    engine::Transform* endMarker = root->Find("EndPoint");
    if (!startMarker || !endMarker) {
        engine::Log::Error("WorldBuilder: section \"" + std::string(name) + "\" lacks its markers");
        sectionsPool->ReleaseObject(object);
        return false;
    }
    if (!isReversed) {
        // Without rotation, a marker's world position is the root's plus its local one, so this
        // puts StartPoint exactly on p. With p at z 50 and StartPoint at local z -10, the root
        // goes to 60 and the marker to 50. An unscaled root is assumed.
        root->SetPosition(p - startMarker->localPosition());
        root->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    } else {
        // A half turn about y maps (x, y, z) to (-x, y, -z), so the turned offset of EndPoint is
        // what has to be subtracted. With p at z 50 and EndPoint at local z 40, the root goes to
        // 90 and EndPoint lands on 50.
        const glm::vec3 e = endMarker->localPosition();
        root->SetPosition(p - glm::vec3(-e.x, e.y, -e.z));
        root->SetLocalRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0.0f, 1.0f, 0.0f)));
    }
    section->reversed = isReversed;
    // Position and links are settled before the object is activated and generated, so code run by
    // those steps can already see its place and its neighbour.
    section->previous = last;
    last->next = section;
    lastSection = section;
    object->SetActive(true);
    section->Generate(rng->Next());
    // Raised last, so listeners receive a section that is placed, linked, active and generated.
    onWorldSectionAdded(section);
    return true;
}

// Picks the light for baking, in order: the theme's override, the builder's own bakeLight, the
// scene's sun, and finally a light pointing straight down. The ambient part is taken from the
// current settings in all cases.
LightBakeParams WorldBuilder::SectionLight() const
{
    LightBakeParams light;
    light.UseCurrentAmbient();
    ThemeInfo* theme = ThemeInfo::current();
    if (theme && theme->overrideLighting) {
        const glm::quat rotation = engine::detail::EulerDegreesToQuat(theme->lightRotation);
        // The theme's rotation, in degrees, turns the vector (0, 0, -1), and the intensity is
        // folded into the colour.
        light.Set(rotation * glm::vec3(0.0f, 0.0f, -1.0f), theme->lightColor * theme->lightIntensity);
        return light;
    }
    glm::vec3 forward(0.0f, -1.0f, 0.0f);
    if (bakeLight)
        forward = bakeLight->transform()->forward();
    else if (engine::Light* sun = engine::Light::Sun())
        forward = sun->transform()->forward();
    light.SetFromLight(forward, engine::Color::White(), 1.03f);
    return light;
}

// Adds at most one section and recycles at most one per call, which spreads the work over frames.
// Despite its name, x is the target's z, the axis the course runs along.
void WorldBuilder::Update()
{
    if (paused || !target)
        return;
    const float x = target->position().z;
    if (WorldSection* last = lastSection.Get(); last && last->GetEndPoint()) {
        if (static_cast<int>(last->GetEndPoint()->position().z - x) < minDistanceFromEnd)
            AddSection();
    }
    if (WorldSection* first = firstSection.Get(); first && first->GetEndPoint()) {
        if (x - first->GetEndPoint()->position().z > static_cast<float>(minDistanceFromStart))
            RecycleFirst();
    }
}

// Unlinks the oldest section and returns it to the pool. firstSection must be set, which Update
// checks before calling.
void WorldBuilder::RecycleFirst()
{
    WorldSection* first = firstSection.Get();
    // Read now because the link is cleared below, and it is needed at the end as the new
    // firstSection.
    WorldSection* successor = first->next.Get();
    first->gameObject()->SetActive(false);
    first->TearDown();
    // For the first recycled section this is the start section, whose link would otherwise lead to
    // an object waiting in the pool. It is cleared only if it still points here.
    if (WorldSection* before = first->previous.Get(); before && before->next.Get() == first)
        before->next.Reset();
    first->previous.Reset();
    first->next.Reset();
    if (successor)
        successor->previous.Reset();
    if (lastSection.Get() == first)
        lastSection.Reset(); // the course is used up: nothing dangles
    if (sectionsPool)
        sectionsPool->ReleaseObject(first->gameObject());
    firstSection = successor;
}

// Walks from the oldest section to the first whose EndPoint lies strictly beyond z. With ends at
// 100 and 200, z 150 and z 100 both give the second. A z before the course gives the first
// section, one past it the last, and an empty course gives null.
WorldSection* WorldBuilder::GetSectionAtWorldZ(float z) const
{
    for (WorldSection* s = firstSection.Get(); s; s = s->next.Get()) {
        if (s->endPoint && s->endPoint->position().z > z)
            return s;
    }
    return lastSection.Get() && firstSection ? lastSection.Get() : nullptr;
}

void WorldBuilder::ForEachActiveSection(const std::function<void(WorldSection&)>& action) const
{
    for (WorldSection* s = firstSection.Get(); s;) {
        // Read before the action runs, so the action may unlink the section it is handed.
        WorldSection* following = s->next.Get();
        action(*s);
        s = following;
    }
}

engine::GameObject* WorldBuilder::GetProp(std::string_view name)
{
    return propsPool ? propsPool->GetObject(name) : nullptr;
}

engine::GameObject* WorldBuilder::GetPrefab(std::string_view name) const
{
    return propsPool ? propsPool->GetPrefab(name) : nullptr;
}

void WorldBuilder::DespawnProp(engine::GameObject* prop)
{
    if (!prop)
        return;
    // Without a pool to take it back, the prop is destroyed, so callers must not use it after this
    // either way.
    if (propsPool)
        propsPool->ReleaseObject(prop);
    else
        engine::Object::Destroy(prop);
}

// Merges turned and plain uses of a section: "-Hill" and "Hill" both give "Hill". The set also
// sorts the names.
std::vector<std::string> WorldBuilder::SectionNames(const GenerationRules& grammar)
{
    std::set<std::string> names;
    for (const auto& symbol : grammar.GetTerminalSymbolsSet()) {
        std::string_view name = symbol;
        if (name.starts_with('-'))
            name.remove_prefix(1);
        if (!name.empty())
            names.emplace(name);
    }
    return {names.begin(), names.end()};
}

engine::GameObject* WorldBuilder::MakeSectionPoolObject(const std::vector<engine::GameObject*>& templates, bool prewarm)
{
    engine::GameObject* poolObject = engine::GameObject::Create(SECTION_POOL_NAME);
    // Keeps the pool through scene changes; it lasts until something here destroys it explicitly.
    engine::Object::DontDestroyOnLoad(poolObject);
    auto* pool = poolObject->AddComponent<ObjectPool>();
    // Stored before Init, so the static refers to the new pool even when Init throws and the error
    // is logged.
    sectionsPool = pool;
    try {
        pool->Init(templates, prewarm);
    } catch (const std::invalid_argument& e) {
        engine::Log::Error(std::string("WorldBuilder: ") + e.what());
    }
    return poolObject;
}

// Brings the section pool into line with the current theme. A pool from another theme is reused if
// all its sections can regenerate; one failure destroys it and a new one is built from templates.
// A pool already made for this theme is left alone.
void WorldBuilder::PoolSections()
{
    const int theme = ThemeInfo::currentIndex();
    if (sectionsPool && sectionsPoolTheme != theme) {
        engine::Transform* poolRoot = sectionsPool->transform();
        bool failed = false;
        for (size_t i = 0; i < poolRoot->childCount() && !failed; ++i) {
            WorldSection* section = poolRoot->GetChild(i)->gameObject()->GetComponent<WorldSection>();
            failed = !section || !section->TryRegenerate();
        }
        if (failed) {
            engine::Object::Destroy(sectionsPool->gameObject());
            sectionsPool.Reset();
        }
        sectionsPoolTheme = theme;
    }
    if (!sectionsPool) {
        std::vector<engine::GameObject*> templates = sections1 ? *sections1 : LoadFolder(SectionsFolder());
        // The pool has been given its own copy of the list, so the held one is dropped and a later
        // rebuild loads the folder again.
        sections1.reset();
        MakeSectionPoolObject(templates, true);
        sectionsPoolTheme = theme;
    }
}

// The same work as PoolSections spread over frames, with one section regenerated or one template
// instantiated between yields. hasSectionPools_ turns true only when the pool is ready.
engine::Task WorldBuilder::PoolSectionsAsync()
{
    co_await engine::NextFrame();
    const int theme = ThemeInfo::currentIndex();
    if (sectionsPool && sectionsPoolTheme != theme) {
        // The pool is looked up afresh each round, since it may have been destroyed while the task
        // was suspended.
        for (size_t i = 0; sectionsPool && i < sectionsPool->transform()->childCount(); ++i) {
            WorldSection* section = sectionsPool->transform()->GetChild(i)->gameObject()->GetComponent<WorldSection>();
            if (!section || !section->TryRegenerate()) {
                engine::Object::Destroy(sectionsPool->gameObject());
                sectionsPool.Reset();
                break;
            }
            co_await engine::NextFrame();
        }
        sectionsPoolTheme = theme;
        co_await engine::NextFrame();
    }
    if (sectionsPool) {
        VertexBakeConfig::SaveAllBakes();
        hasSectionPools_ = true;
        co_return;
    }
    std::vector<engine::GameObject*> templates = sections1 ? *sections1 : LoadFolder(SectionsFolder());
    sections1.reset();
    sections1ThemeIndex = -1;
    co_await engine::NextFrame();
    MakeSectionPoolObject(templates, false);
    co_await engine::NextFrame();
    // The pool was made without prewarming, so taking and releasing one object per template does
    // that warming here, one template per frame.
    for (int32_t i = 0; sectionsPool && i < sectionsPool->TemplateCount(); ++i) {
        if (engine::GameObject* copy = sectionsPool->GetObject(i))
            sectionsPool->ReleaseObject(copy);
        co_await engine::NextFrame();
    }
    sectionsPoolTheme = theme;
    VertexBakeConfig::SaveAllBakes();
    hasSectionPools_ = true;
}

// Loads the templates of all sections the grammar can name, whatever the theme's state. With
// holdReferences the list stays in sections1 for the next pooling; otherwise it goes away with the
// task. Without a grammar nothing is loaded.
engine::Task WorldBuilder::PreloadAsync(bool holdReferences, std::function<void(float)> onProgress)
{
    const std::string root = Global::ResourceRoot();
    if (!rules)
        rules = GenerationRules::FromResource(root + "/rules", rulesHash.value_or(""));
    if (!rules)
        co_return;
    std::vector<std::string> paths;
    for (const auto& name : SectionNames(*rules))
        paths.push_back(root + "/Sections/" + name);
    std::vector<engine::GameObject*> held;
    co_await LoadAllSpread(std::move(paths), held, onProgress);
    if (holdReferences) {
        sections1 = std::move(held);
        sections1ThemeIndex = ThemeInfo::currentIndex();
        co_return;
    }
    rules = GenerationRules::FromResource(root + "/rules", rulesHash.value_or(""));
}

engine::Task WorldBuilder::PreloadPropsAsync(bool holdReferences, std::function<void(float)> onProgress)
{
    co_await engine::NextFrame();
    // Both folders in one load, the common props first.
    std::vector<std::string> paths = FolderTemplatePaths(COMMON_PROPS);
    const size_t common = paths.size();
    for (auto& path : FolderTemplatePaths(PropsFolder()))
        paths.push_back(std::move(path));
    std::vector<engine::GameObject*> loaded;
    // Passes a copy of the paths, because they are needed again below to split the result.
    co_await LoadAllSpread(paths, loaded, onProgress);
    // Split where the folders meet (templates that failed are left out).
    std::vector<engine::GameObject*> first;
    std::vector<engine::GameObject*> second;
    // The result has no gaps for failed templates, so both lists are walked in step and a path
    // that doesn't match is skipped. For paths A, B, C with two common ones and B failed, the
    // result is A, C: A goes to first, and C, at path index 2, to second.
    size_t at = 0;
    for (size_t i = 0; i < paths.size() && at < loaded.size(); ++i) {
        if (engine::Templates::IsLoaded(paths[i]) && engine::Templates::Load(paths[i]) == loaded[at]) {
            (i < common ? first : second).push_back(loaded[at]);
            ++at;
        }
    }
    props1 = std::move(first);
    props2 = std::move(second);
    co_await engine::NextFrame();
    if (!holdReferences) {
        props1.reset();
        props2.reset();
    }
}

// Ends the course and returns its sections to the pool so a later scene can use them. Does nothing
// without a section pool.
void WorldBuilder::CleanUpScene()
{
    if (!sectionsPool)
        return;
    if (engine::GameObject* startObject = engine::GameObject::Find(START_SECTION_NAME)) {
        if (WorldSection* start = startObject->GetComponent<WorldSection>()) {
            // The start section belongs to the scene, so it is torn down but not released to the
            // pool.
            start->next.Reset();
            startObject->SetActive(false);
            start->TearDown();
        }
    }
    for (WorldSection* s = firstSection.Get(); s;) {
        // The links are cleared in this pass, so the next section has to be read beforehand.
        WorldSection* following = s->next.Get();
        s->previous.Reset();
        s->next.Reset();
        s->gameObject()->SetActive(false);
        s->TearDown();
        sectionsPool->ReleaseObject(s->gameObject());
        s = following;
    }
    target.Reset();
    firstSection.Reset();
    lastSection.Reset();
}

void WorldBuilder::OnDestroy()
{
    CleanUpScene();
    if (instance == this)
        instance = nullptr;
}

// Lets pooled sections drop their theme's data once another theme is current. Does nothing while
// the pool still matches.
void WorldBuilder::ThemeTearDown()
{
    if (!sectionsPool || sectionsPoolTheme == ThemeInfo::currentIndex())
        return;
    engine::Transform* poolRoot = sectionsPool->transform();
    for (size_t i = 0; i < poolRoot->childCount(); ++i) {
        if (WorldSection* section = poolRoot->GetChild(i)->gameObject()->GetComponent<WorldSection>())
            section->ThemeTearDown();
    }
    // Marks the pool as belonging to no theme, so the next pooling regenerates its sections
    // instead of taking them as ready.
    sectionsPoolTheme = -1;
}

void WorldBuilder::UnloadSectionMeshes(int exceptTheme)
{
    // Stays empty for a negative or out-of-range index, and then no theme is named to be kept.
    std::optional<std::string> keep;
    if (exceptTheme >= 0) {
        if (ThemeInfoSet* set = ThemeInfoSet::instance(); set && exceptTheme < set->Count())
            keep = set->data[static_cast<size_t>(exceptTheme)]->name;
    }
    VertexBakeConfig::UnloadAllBakes(keep);
}

std::vector<std::string> WorldBuilder::GetCulledSectionSymbols()
{
    if (!rules)
        return {};
    // Starts from "Level" regardless of the axiom in use, so the result is the same during an easy
    // run.
    const std::string axioms[] = {"Level"};
    const int32_t state = rules->GetLogicState(ThemeStates());
    return rules->GetReachableTerminals(axioms, state);
}

std::vector<engine::GameObject*> WorldBuilder::GetCulledSectionObjects()
{
    std::set<std::string> seen;
    std::vector<engine::GameObject*> out;
    const std::string root = Global::ResourceRoot();
    for (const auto& symbol : GetCulledSectionSymbols()) {
        std::string_view name = symbol;
        if (name.starts_with('-'))
            name.remove_prefix(1);
        // Turned and plain uses count as one section, kept at the place where the name first
        // appears.
        if (name.empty() || !seen.emplace(name).second)
            continue;
        if (engine::GameObject* tpl = engine::Templates::Load(root + "/Sections/" + std::string(name)))
            out.push_back(tpl);
    }
    return out;
}

void WorldBuilder::LogCounts() const
{
    if (sectionsPool)
        sectionsPool->LogCounts("sectionsPoolCounts");
    if (propsPool)
        propsPool->LogCounts("propsPoolCounts");
}

// Clears what was fixed for the last run, so the next Awake picks a new seed and loads the
// grammars without a given hash.
void WorldBuilder::NewRunSeed()
{
    rngSeed = -1;
    rulesHash.reset();
    propRulesHash.reset();
    axiom = GameData::GetFlag(GameData::GameFlag::CompletedEasySections) ? "Level" : "Level_Easy";
}

// Destroys the pool object explicitly, since it survives scene changes, and then drops the held
// template lists.
void WorldBuilder::ReleaseHeldTemplates()
{
    if (sectionsPool)
        engine::Object::Destroy(sectionsPool->gameObject());
    sectionsPool.Reset();
    sectionsPoolTheme = -1;
    sections1.reset();
    sections1ThemeIndex = -1;
    props1.reset();
    props2.reset();
}

namespace {
// Registers the release during static initialisation. The comma expression is there to give the
// constant a value; its result carries no information.
const bool heldTemplatesReleasedAtShutdown = (engine::Engine::AtShutdown(&WorldBuilder::ReleaseHeldTemplates), true);
}

void WorldBuilder::ResetStatics()
{
    // Done first, while sectionsPool still refers to the object that has to be destroyed.
    ReleaseHeldTemplates();
    instance = nullptr;
    axiom = "Level";
    rngSeed = -1;
    rulesHash.reset();
    propRulesHash.reset();
    GetRNGSeed.Clear();
    rules.reset();
    prop_rules.reset();
    rulesState = 0;
    sectionsPoolTheme = -1;
    sections1.reset();
    sections1ThemeIndex = -1;
    props1.reset();
    props2.reset();
    onWorldSectionAdded.Clear();
}

} // namespace korvan
