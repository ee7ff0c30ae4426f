/*
 * Runs one section of the course: it measures the section, hands its seeded generator to whoever
 * registered for it, and merges the section's static pieces into a few lit meshes per bake group.
 * Enabling triggers a one-time setup that generates the rule props and then bakes. Baked meshes
 * are kept in the builder's bake config under theme, section base name and target material, so
 * sections with the same base name share them. The merged meshes are drawn by direct children
 * named Bake_0, Bake_1 and so on, while the renderers they replace are switched off.
 */
#include "course/WorldSection.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "course/LightBakeParams.h"
#include "course/RuleProp.h"
#include "course/ThemeInfo.h"
#include "course/VertexBakeConfig.h"
#include "course/VertexFilter.h"
#include "course/WorldBuilder.h"
#include "engine/base/SeededRandom.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace korvan {

// Depth in z covered by one merged mesh. ChunkCount divides by it, so it must stay above zero; a
// larger value gives fewer, longer meshes.
float WorldSection::zSplitDistance = 150.0f;

namespace {

std::string CurrentThemeName()
{
    ThemeInfo* theme = ThemeInfo::current();
    return theme ? theme->name : std::string();
}

std::vector<std::string> CurrentThemeStates()
{
    ThemeInfo* theme = ThemeInfo::current();
    return theme ? theme->stateFlags : std::vector<std::string>{};
}

} // namespace

// The root's own switch is deliberately left out of the walk, so the answer is the same whether or
// not the section itself is on yet.
bool ActiveBelow(const engine::GameObject* go, const engine::Transform* root)
{
    for (const engine::Transform* t = go->transform(); t && t != root; t = t->parent()) {
        if (!t->gameObject()->activeSelf())
            return false;
    }
    return true;
}

void WorldSection::OnEnable()
{
    Setup();
}

void WorldSection::Setup()
{
    // A set xForm marks the section as already set up, so enabling it again does not measure or
    // bake a second time.
    if (xForm)
        return;
    xForm = transform();
    startPoint = xForm->Find("StartPoint");
    endPoint = xForm->Find("EndPoint");
    if (startPoint && endPoint) {
        sectionLength = glm::distance(startPoint->position(), endPoint->position());
        const float dz = endPoint->localPosition().z - startPoint->localPosition().z;
        // Rounding comes before the integer halving so that float error cannot lose a step: 9.9999
        // rounds to 10 and gives 5, where truncation would give 9 / 2 = 4. An odd distance such as
        // 11 also gives 5.
        sectionSteps = static_cast<int32_t>(std::nearbyint(dz)) / 2;
    }
    GenerateRuleProps();
    BakeLighting(false);
}

void WorldSection::OnTearDown(TeardownCallback callback)
{
    teardownQueue_.push_back(std::move(callback));
}

void WorldSection::OnGenerate(GenerateCallback callback)
{
    // Once the section has been generated, a late caller is served at once from the same
    // generator, continuing wherever its draws have got to.
    if (rng) {
        callback(rng);
        return;
    }
    generateQueue_.push_back(std::move(callback));
}

void WorldSection::Generate(int32_t sectionSeed)
{
    seed = sectionSeed;
    auto generator = std::make_shared<engine::SeededRandom>(sectionSeed);
    // Callbacks run in registration order on one shared generator, so that order decides which
    // draws each receives. Every callback is taken off the queue before it runs, and because rng
    // is set only after the loop, one registered from inside a callback joins the queue and still
    // runs in this pass.
    while (!generateQueue_.empty()) {
        GenerateCallback callback = std::move(generateQueue_.front());
        generateQueue_.pop_front();
        callback(generator);
    }
    rng = std::move(generator);
}

void WorldSection::TearDown()
{
    while (!teardownQueue_.empty()) {
        TeardownCallback callback = std::move(teardownQueue_.front());
        teardownQueue_.pop_front();
        callback();
    }
    // Without a generator, OnGenerate goes back to queueing until the next Generate. The queues
    // are emptied as they run, so a callback wanted for another round has to be registered again.
    rng.reset();
}

engine::Transform* WorldSection::GetStartPoint() const
{
    // A reversed section swaps the roles of its two markers; sectionLength is a plain distance and
    // holds either way.
    return reversed ? endPoint.Get() : startPoint.Get();
}

engine::Transform* WorldSection::GetEndPoint() const
{
    return reversed ? startPoint.Get() : endPoint.Get();
}

void WorldSection::GenerateRuleProps()
{
    if (rulePropsGenerated)
        return;
    // Set before the loop so that a nested call returns at once. Setup and BakeLighting both call
    // this, and only the first call generates.
    rulePropsGenerated = true;
    for (RuleProp* prop : gameObject()->GetComponentsInChildren<RuleProp>(true))
        prop->Generate();
}

bool WorldSection::IsBakedChildName(std::string_view name, bool withAnimated)
{
    return name.starts_with("Meshes") || name.starts_with("Bumps") || name.starts_with("Road") ||
           (withAnimated && name.starts_with("Animated"));
}

// Collects the drawable pieces by bake group, merges them into chunks along z when the cache lacks
// a group or a rebake is forced, and creates the children that draw the result. With a complete
// cache it only switches the source renderers off and reuses the stored meshes.
void WorldSection::BakeLighting(bool forceRebake)
{
    WorldBuilder* builder = WorldBuilder::instance;
    if (!builder || (lightingBaked && !forceRebake))
        return;
    // Without a builder this flag stays unset, so a later call can still bake. A builder without a
    // config does set it, and then only a forced rebake goes further.
    lightingBaked = true;
    GenerateRuleProps();
    VertexBakeConfig* config = builder->bakeConfig();
    if (!config)
        return;
    const std::string theme = CurrentThemeName();
    const std::string base = BaseName();
    const size_t groupCount = config->bakeGroups.size();
    std::vector<std::string> bakeNames(groupCount);
    std::vector<VertexBakeConfig::MeshList*> cached(groupCount, nullptr);
    bool fullyCached = true;
    for (size_t g = 0; g < groupCount; ++g) {
        bakeNames[g] = base + "." + config->TargetMaterialName(g);
        if (!config->TryGetMeshes(theme, bakeNames[g], cached[g]))
            fullyCached = false;
    }
    // One missing group makes the whole section gather and bake again, including the groups that
    // were found.
    const bool bake = !fullyCached || forceRebake;

    struct Piece {
        CombineInstance instance;
        float key = 0.0f;
        engine::Ref<engine::MeshRenderer> renderer;
    };
    std::vector<std::vector<Piece>> pieces(groupCount);
    const glm::mat4 w = xForm->worldToLocalMatrix();
    for (size_t c = 0; c < xForm->childCount(); ++c) {
        engine::GameObject* child = xForm->GetChild(c)->gameObject();
        if (!IsBakedChildName(child->name()))
            continue;
        // TryRegenerate reads this mark to know whose new renderers must be switched off again.
        for (RuleProp* prop : child->GetComponentsInChildren<RuleProp>(true))
            prop->isBaked = true;
        for (engine::MeshRenderer* r : child->GetComponentsInChildren<engine::MeshRenderer>(true)) {
            // Set-up runs while the section is being switched on, before its
            // children count as active: go by their own switches.
            if (!forceRebake && !ActiveBelow(r->gameObject(), xForm))
                continue;
            int g = -1, source = -1;
            config->GetBakeSource(r->sharedMaterial().get(), g, source);
            // A material outside the bake groups leaves its renderer on, so that piece goes on
            // drawing by itself.
            if (g < 0)
                continue;
            r->SetEnabled(false);
            if (!bake)
                continue;
            auto* filter = r->GetComponent<engine::MeshFilter>();
            if (!filter || !filter->sharedMesh())
                continue;
            Piece piece;
            piece.instance.mesh = filter->sharedMesh();
            // Vertices are brought into the section's own space, so the cached mesh fits any
            // section of the same name wherever it stands.
            piece.instance.transform = w * filter->transform()->localToWorldMatrix();
            piece.instance.subMeshIndex = source;
            const engine::Bounds& b = filter->sharedMesh()->bounds();
            piece.key = SortKey(piece.instance.transform, b.center, b.extents);
            piece.renderer = r;
            pieces[static_cast<size_t>(g)].push_back(std::move(piece));
        }
    }

    std::vector<VertexBakeConfig::MeshList> baked(groupCount);
    if (bake) {
        const LightBakeParams light = builder->SectionLight();
        const int32_t flags = VertexFilter::GetFlags(CurrentThemeStates());
        for (size_t g = 0; g < groupCount; ++g) {
            auto& list = pieces[g];
            if (list.empty()) {
                if (!fullyCached)
                    config->AddMeshes(theme, bakeNames[g], nullptr, {});
                continue;
            }
            // The chunk count below reads the smallest and largest key from the ends of the list,
            // and each chunk takes a consecutive run, so the list must be sorted. A stable sort
            // keeps pieces with equal keys in hierarchy order.
            std::stable_sort(list.begin(), list.end(), [](const Piece& a, const Piece& b) { return a.key < b.key; });
            // Keys from 10 to 320 span 310, which at a split distance of 150 gives 3 chunks; 7
            // pieces are then shared out as 3, 3 and 1.
            const int chunks = ChunkCount(list.front().key, list.back().key);
            const int size = ChunkSize(static_cast<int>(list.size()), chunks);
            VertexBakeConfig::MeshList& meshes = cached[g] ? *cached[g] : baked[g];
            if (!cached[g])
                meshes.resize(static_cast<size_t>(chunks));
            VertexBakeConfig::InfoList infos(static_cast<size_t>(chunks));
            const auto& group = config->bakeGroups[g];
            for (int k = 0; k < chunks; ++k) {
                const size_t from = static_cast<size_t>(k) * static_cast<size_t>(size);
                const size_t to = std::min(list.size(), from + static_cast<size_t>(size));
                if (from >= to)
                    continue; // pieces few and far apart: this chunk stays empty
                std::vector<CombineInstance> chunk;
                for (size_t i = from; i < to; ++i)
                    chunk.push_back(list[i].instance);
                auto info = VertexFilter::BakeMesh(chunk, group.sources, group.GetOutputChannels(), flags, &light);
                if (!info) {
                    // Too big to merge: these pieces keep drawing on their own.
                    for (size_t i = from; i < to; ++i)
                        if (list[i].renderer)
                            list[i].renderer->SetEnabled(true);
                    continue;
                }
                info->name = bakeNames[g] + "_" + std::to_string(k);
                const auto slot = static_cast<size_t>(k);
                if (slot >= meshes.size())
                    meshes.resize(slot + 1);
                // Refilling the existing mesh object keeps its identity, so filters already
                // holding it show the new bake without being reassigned.
                if (meshes[slot]) {
                    meshes[slot]->Clear();
                    info->Apply(*meshes[slot], true);
                } else {
                    meshes[slot] = info->ToMesh(true);
                }
                infos[slot] = std::move(info);
            }
            if (!fullyCached)
                config->AddMeshes(theme, bakeNames[g], &infos, meshes);
        }
    }

    // Children from an earlier bake are kept; they hold shared pointers to their meshes, and a
    // second set would draw everything twice.
    if (xForm->Find("Bake_0"))
        return;
    std::vector<VertexBakeConfigMeshes> groups(groupCount);
    for (size_t g = 0; g < groupCount; ++g) {
        VertexBakeConfig::MeshList* now = nullptr;
        config->TryGetMeshes(theme, bakeNames[g], now);
        // The config's current list comes first, then the one found before baking, then the local
        // result. The local lists outlive the call below, and each child takes its own share of
        // its mesh.
        groups[g].meshes = now ? now : (cached[g] ? cached[g] : &baked[g]);
        groups[g].material = config->TargetMaterial(g);
    }
    CreateBakedChildren(groups);
}

void WorldSection::CreateBakedChildren(const std::vector<VertexBakeConfigMeshes>& groups)
{
    // The number runs across all groups and skips empty slots, so the names have no gaps.
    // DestroyBakedChildren depends on that, as it stops at the first missing number.
    int running = 0;
    for (const auto& group : groups) {
        if (!group.meshes)
            continue;
        for (const auto& mesh : *group.meshes) {
            if (mesh)
                SetupBakedMeshRenderer(mesh, group.material, "Bake_" + std::to_string(running++));
        }
    }
}

void WorldSection::DestroyBakedChildren()
{
    for (int i = 0;; ++i) {
        engine::Transform* child = transform()->Find("Bake_" + std::to_string(i));
        if (!child || child->parent() != transform())
            break;
        // Detaching takes the old child out of name lookups under this section, so a new Bake_0
        // can be created right afterwards without the two being confused.
        child->SetParent(nullptr);
        engine::Object::Destroy(child->gameObject());
    }
}

engine::GameObject* WorldSection::SetupBakedMeshRenderer(std::shared_ptr<engine::Mesh> mesh,
                                                         std::shared_ptr<engine::Material> material,
                                                         const std::string& name)
{
    engine::GameObject* go = engine::GameObject::Create(name, transform());
    go->transform()->SetLocalPosition(glm::vec3(0.0f));
    go->transform()->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    go->AddComponent<engine::MeshFilter>()->SetSharedMesh(std::move(mesh));
    go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(std::move(material));
    return go;
}

// Redoes the rule props while reusing meshes already baked for the current theme. All groups are
// looked up before anything is changed, so a false result leaves the section as it was. Without a
// config there is nothing to look up: the props are still renewed, the old baked children go and
// none replace them.
bool WorldSection::TryRegenerate()
{
    WorldBuilder* builder = WorldBuilder::instance;
    VertexBakeConfig* config = builder ? builder->bakeConfig() : nullptr;
    std::vector<VertexBakeConfigMeshes> groups;
    if (config) {
        const std::string theme = CurrentThemeName();
        const std::string base = BaseName();
        groups.resize(config->bakeGroups.size());
        for (size_t g = 0; g < groups.size(); ++g) {
            VertexBakeConfig::MeshList* meshes = nullptr;
            if (!config->TryGetMeshes(theme, base + "." + config->TargetMaterialName(g), meshes))
                return false;
            groups[g].meshes = meshes;
            groups[g].material = config->TargetMaterial(g);
        }
    }
    for (RuleProp* prop : gameObject()->GetComponentsInChildren<RuleProp>(true)) {
        prop->TearDown();
        prop->Generate();
        if (!config || !prop->isBaked || !prop->prop)
            continue;
        // The regenerated prop brings its own renderers; those in a bake group are switched off
        // because the merged meshes already draw that material.
        for (engine::MeshRenderer* r : prop->prop->GetComponentsInChildren<engine::MeshRenderer>(true)) {
            int g = -1, source = -1;
            config->GetBakeSource(r->sharedMaterial().get(), g, source);
            if (g >= 0)
                r->SetEnabled(false);
        }
    }
    DestroyBakedChildren();
    CreateBakedChildren(groups);
    return true;
}

void WorldSection::ThemeTearDown()
{
    for (RuleProp* prop : gameObject()->GetComponentsInChildren<RuleProp>(true))
        prop->TearDown();
    DestroyBakedChildren();
}

void WorldSection::Reskin()
{
    // Flags come from the current theme's states; zero means no rebake is needed and the meshes
    // stay as they are.
    const int32_t flags = VertexFilter::GetFlags(CurrentThemeStates());
    if (flags == 0)
        return;
    for (size_t c = 0; c < transform()->childCount(); ++c) {
        engine::GameObject* child = transform()->GetChild(c)->gameObject();
        // Animated children are excluded here although BakeLighting includes them. The Bake_
        // children match none of the prefixes, so their merged meshes are not touched.
        if (!IsBakedChildName(child->name(), false))
            continue;
        for (engine::MeshFilter* filter : child->GetComponentsInChildren<engine::MeshFilter>(true)) {
            if (filter->sharedMesh())
                filter->SetSharedMesh(VertexFilter::RebakeMesh(filter->sharedMesh(), flags));
        }
    }
}

// Drops one trailing "(Clone)", so an instance "Bend(Clone)" and its template "Bend" use the same
// cache names.
std::string WorldSection::BaseName() const
{
    std::string name = gameObject()->name();
    constexpr std::string_view clone = "(Clone)";
    if (name.ends_with(clone))
        name.resize(name.size() - clone.size());
    return name;
}

// Rounds the key span up to whole split distances: 0 to 150 gives 1 and 0 to 151 gives 2. The
// floor of 1 covers a single piece or equal keys and keeps ChunkSize from dividing by zero.
int WorldSection::ChunkCount(float minKey, float maxKey)
{
    const float span = (maxKey - minKey) / zSplitDistance + std::numeric_limits<float>::denorm_min();
    return std::max(1, static_cast<int>(std::ceil(span)));
}

// Rounds up so that no piece is left over. With 4 pieces in 3 chunks the size is 2, which fills
// two chunks and leaves the third empty.
int WorldSection::ChunkSize(int pieceCount, int chunkCount)
{
    return (pieceCount + chunkCount - 1) / chunkCount;
}

float WorldSection::SortKey(const glm::mat4& m, const glm::vec3& center, const glm::vec3& extents)
{
    // A w of 0 keeps the translation out of the extents, while the centre takes it in with a w of
    // 1. With no rotation or scale, a centre at z 5 and an extent of 2 give 7, the far edge of the
    // piece.
    const glm::vec4 dir = m * glm::vec4(extents, 0.0f);
    const glm::vec4 point = m * glm::vec4(center, 1.0f);
    return std::fabs(dir.z) + point.z;
}

} // namespace korvan
