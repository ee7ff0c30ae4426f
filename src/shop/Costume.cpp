/*
 * Dresses a rider body by copying skinned meshes from costume models onto the body's own
 * renderers. Setup finds the body's bones and part renderers; SetCostume looks up a costume, takes
 * a part's renderer from a temporary model instance through GetSkin, and SkinPart moves its mesh
 * and materials over with the bones matched by name. The `selection` array records the costume
 * index set for each part, and GetCrashEffect reads it. Face meshes and the head's animator are
 * handled apart from the parts, and Bake merges what the part renderers hold at that moment into
 * one extra renderer.
 */
#include "shop/Costume.h"

#include <algorithm>
#include <utility>

#include "core/GameData.h"
#include "core/Global.h"
#include "course/VertexFilter.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/base/Log.h"
#include "engine/io/Resources.h"
#include "engine/render/GltfImporter.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"
#include "rider/Head.h"
#include "shop/CostumeDataSet.h"

namespace korvan {

namespace {

// CrashEffect::Type by name.
constexpr std::pair<const char*, int32_t> CRASH_EFFECTS[] = {
    {"None", -1}, {"HamsterBall", 0}, {"LowGravity", 1}, {"RocketPack", 2}, {"BombBoost", 3},
};

// The first object named `name` below `root` (depth first).
engine::Transform* FindDeep(engine::Transform* root, const char* name)
{
    // Only descendants are tested, not `root` itself. A child's whole subtree is searched before
    // its next sibling, so a deep match under the first child wins over a direct second child.
    for (size_t i = 0; i < root->childCount(); ++i) {
        engine::Transform* c = root->GetChild(i);
        if (c->gameObject()->name() == name)
            return c;
        if (engine::Transform* d = FindDeep(c, name))
            return d;
    }
    return nullptr;
}

// Visits a node before its children and takes at most one renderer from each object. This order is
// what GetSkin's part numbers count.
void CollectSkins(engine::Transform* node, std::vector<engine::SkinnedMeshRenderer*>& out)
{
    if (auto* skin = node->gameObject()->GetComponent<engine::SkinnedMeshRenderer>())
        out.push_back(skin);
    for (size_t i = 0; i < node->childCount(); ++i)
        CollectSkins(node->GetChild(i), out);
}

void CollectBones(engine::Transform* node, std::map<std::string, engine::Transform*>& out)
{
    for (const char* name : Costume::boneNames)
        if (node->gameObject()->name() == name) {
            // emplace keeps the first bone found under a name, so a later object with the same
            // name doesn't replace it.
            out.emplace(name, node);
            break;
        }
    for (size_t i = 0; i < node->childCount(); ++i)
        CollectBones(node->GetChild(i), out);
}

} // namespace

engine::GameObject* Costume::LoadModel(const std::string& path)
{
    // Models are binary glTF; a template document of the same name is
    // taken when there is no model.
    const engine::GameObject* model = engine::Resources::Exists(path + ".glb")
        ? engine::GltfImporter::LoadTemplate(path + ".glb")
        : engine::Templates::Load(path);
    // The loaded model stays as the shared template; callers get an instance of it, or null when
    // no model was found.
    return model ? engine::Instantiate(model) : nullptr;
}

// Parts are picked by position, not by name: part 2 is the third skinned mesh in the hierarchy. A
// costume model must therefore hold its meshes in the order head, torso, legs, feet.
engine::SkinnedMeshRenderer* Costume::Data::GetSkin(int32_t part) const
{
    engine::GameObject* instance = LoadModel(ModelPath(ModelFolder()));
    if (!instance)
        return nullptr;
    std::vector<engine::SkinnedMeshRenderer*> skins;
    CollectSkins(instance->transform(), skins);
    engine::Object::Destroy(instance);
    return part >= 0 && static_cast<size_t>(part) < skins.size() ? skins[static_cast<size_t>(part)] : nullptr;
}

// Rebuilds the lookups from the current hierarchy, so it may be run again after the body changes.
// A renderer that isn't found stays null, and SkinPart and Bake skip such a part.
void Costume::Setup()
{
    std::map<std::string, engine::Transform*> map;
    CollectBones(transform(), map);
    bones = std::move(map);
    partRenderers = {};
    for (int32_t p = 0; p < PART_COUNT; ++p) {
        engine::Transform* child = transform()->Find(std::string("MESH_") + PART_NAMES[p]);
        partRenderers[static_cast<size_t>(p)]
            = child ? child->gameObject()->GetComponent<engine::SkinnedMeshRenderer>() : nullptr;
    }
    // The slot after the four parts (index PART_COUNT) belongs to the merged mesh, so loops up to
    // PART_COUNT don't touch it.
    if (engine::Transform* bake = transform()->Find("MESH_Bake"))
        partRenderers[4] = bake->gameObject()->GetComponent<engine::SkinnedMeshRenderer>();
}

void Costume::SkinPart(int32_t part, const engine::SkinnedMeshRenderer& skin)
{
    if (!bones)
        Setup();
    if (part < 0 || part >= PART_COUNT)
        return;
    engine::SkinnedMeshRenderer* target = partRenderers[static_cast<size_t>(part)];
    if (!target)
        return;
    target->SetSharedMesh(skin.sharedMesh());
    std::vector<engine::Ref<engine::Transform>> rebound;
    rebound.reserve(skin.bones().size());
    // A mesh's skin weights refer to bones by their position in this list. One entry is pushed for
    // every source bone, bound or not, because dropping one would shift all the bones after it.
    for (const engine::Ref<engine::Transform>& bone : skin.bones()) {
        engine::Transform* own = nullptr;
        if (bone)
            if (auto it = bones->find(bone->gameObject()->name()); it != bones->end())
                own = it->second;
        // A source bone outside the rig's names has no body bone: it
        // stays unbound (the mesh part it moves keeps its bind pose).
        rebound.emplace_back(own);
    }
    target->SetBones(std::move(rebound));
    // The source's root bone belongs to the temporary model instance, so the body's own pelvis is
    // set instead.
    if (bones->count("Pelvis"))
        target->SetRootBone(bones->at("Pelvis"));
    target->SetSharedMaterials(skin.sharedMaterials());
}

// Wears one part, or all four, of the costume at a set index. An index without an entry changes
// nothing.
void Costume::SetCostume(int32_t index, int32_t part)
{
    const CostumeDataSet* set = CostumeDataSet::instance();
    const Data* data = set ? set->GetData(index) : nullptr;
    if (!data)
        return;
    if (part == All) {
        for (int32_t p = 0; p < PART_COUNT; ++p) {
            // Each GetSkin call makes its own instance of the model, so a whole costume creates
            // four of them. A part the model lacks keeps its old mesh, though the selection still
            // takes the new index.
            if (engine::SkinnedMeshRenderer* skin = data->GetSkin(p))
                SkinPart(p, *skin);
            selection[static_cast<size_t>(p)] = index;
        }
        return;
    }
    if (part < 0 || part >= PART_COUNT)
        return;
    if (engine::SkinnedMeshRenderer* skin = data->GetSkin(part))
        SkinPart(part, *skin);
    selection[static_cast<size_t>(part)] = index;
}

void Costume::SetCostume(const std::vector<int32_t>& costumeIndices)
{
    // Stops at the shorter of the list and the part count: two entries change head and torso only,
    // and a fifth entry is ignored.
    for (size_t p = 0; p < costumeIndices.size() && p < static_cast<size_t>(PART_COUNT); ++p)
        SetCostume(costumeIndices[p], static_cast<int32_t>(p));
}

void Costume::LoadCostume(const std::vector<int32_t>& costumeParts)
{
    // SkinPart would run Setup on demand, but only once a part has loaded. Doing it here leaves
    // `bones` filled even when no costume is found.
    if (!bones)
        Setup();
    SetCostume(costumeParts);
}

void Costume::LoadSavedCostume()
{
    if (!bones)
        Setup();
    const int32_t character = GameData::GetCharacter();
    // Each part is saved separately, so the four indices may name four different costumes.
    for (int32_t p = 0; p < PART_COUNT; ++p)
        SetCostume(GameData::GetCostumeForPart(character, p), p);
}

void Costume::SetFace(int32_t characterIndex)
{
    if (characterIndex == faceIndex)
        return;
    const CharacterDataSet::CharacterData* character = CharacterDataSet::GetCharacter(characterIndex);
    if (!character || character->face.empty())
        return;
    // The character's face model (named below the resource root) holds a
    // mesh for each of the body's face objects: the body keeps its face
    // objects (the head switches them by mood) and wears the character's
    // meshes on them.
    bool worn = false;
    auto wear = [&](const char* name) {
        engine::Transform* target = FindDeep(transform(), name);
        auto* filter = target ? target->gameObject()->GetComponent<engine::MeshFilter>() : nullptr;
        if (!filter)
            return false;
        // The object's name after "#" selects the mesh inside the file, so the face model must
        // name its meshes like the body's face objects.
        engine::MeshRef mesh = engine::Mesh::Load(Global::ResourceRoot() + "/" + character->face + ".glb#" + name);
        // A mesh that doesn't load leaves the one already on the object in place.
        if (mesh)
            filter->SetSharedMesh(std::move(mesh));
        return static_cast<bool>(mesh);
    };
    // wear() stands on the left of || so that it runs for every face; the other way round, the
    // first success would skip the rest.
    for (const char* name : Head::FACE_NAMES)
        worn = wear(name) || worn;
    // The eyelids take the character's skin and eyes' size too.
    wear(Head::LIDS_NAME);
    if (worn)
        faceIndex = characterIndex;
}

engine::Animator* Costume::SetFaceController(const std::string& controller)
{
    engine::Transform* head = FindDeep(transform(), "Head");
    if (!head || controller.empty())
        return nullptr;
    std::string error;
    // Loaded before any component is added, so a set that fails to load leaves the head as it was.
    engine::AnimatorControllerRef set = engine::AnimatorController::Load(Global::ResourceRoot() + "/" + controller, &error);
    if (!set) {
        engine::Log::Error("the face's animation: " + error);
        return nullptr;
    }
    engine::GameObject* go = head->gameObject();
    // Inside Costume, plain Head as a template argument would mean the BodyPart value, hence the
    // qualified name.
    if (!go->GetComponent<korvan::Head>())
        go->AddComponent<korvan::Head>();
    auto* animator = go->GetComponent<engine::Animator>();
    if (!animator)
        animator = go->AddComponent<engine::Animator>();
    // Calling this again with the set already in use leaves the animator alone.
    if (animator->runtimeAnimatorController() != set)
        animator->SetController(std::move(set));
    return animator;
}

// Works in two stages: it gathers meshes, bones and materials first, and changes renderers only
// after both failure checks have passed.
bool Costume::Bake()
{
    if (!bones)
        Setup();
    engine::SkinnedMeshRenderer* baked = partRenderers[PART_COUNT];
    if (!baked) {
        engine::Log::Error("Costume::Bake: the body has no \"MESH_Bake\" renderer");
        return false;
    }
    std::vector<std::shared_ptr<const engine::Mesh>> meshes;
    std::vector<engine::Ref<engine::Transform>> joined;
    std::vector<engine::MaterialRef> materials;
    for (int32_t p = 0; p < PART_COUNT; ++p) {
        engine::SkinnedMeshRenderer* part = partRenderers[static_cast<size_t>(p)];
        if (!part || !part->sharedMesh())
            continue;
        meshes.push_back(part->sharedMesh());
        // Each part's bones follow the previous parts', as the merged
        // mesh's bind poses do; a part with fewer bones than bind poses is
        // padded so the later parts' indices still line up.
        std::vector<engine::Ref<engine::Transform>> own = part->bones();
        // With 3 bones but 5 bind poses, a part gets two null entries, so the next part's bones
        // start at 5, where its merged indices point.
        own.resize(std::max(own.size(), part->sharedMesh()->bindposes().size()));
        joined.insert(joined.end(), own.begin(), own.end());
        // The merged mesh has a single material list, taken from the first worn part that has one.
        if (materials.empty())
            materials = part->sharedMaterials();
    }
    if (meshes.empty()) {
        engine::Log::Error("Costume::Bake: no part is worn");
        return false;
    }
    std::shared_ptr<engine::Mesh> mesh =
        VertexFilter::CombineSkinnedMeshes(meshes, 0, VertexChannels::Colors | VertexChannels::Normals);
    mesh->name = "CostumeBake";
    for (int32_t p = 0; p < PART_COUNT; ++p)
        if (engine::SkinnedMeshRenderer* part = partRenderers[static_cast<size_t>(p)])
            part->SetEnabled(false);
    baked->SetSharedMesh(mesh);
    baked->SetBones(std::move(joined));
    if (bones->count("Pelvis"))
        baked->SetRootBone(bones->at("Pelvis"));
    // A material already set on the bake renderer wins over the parts' own.
    if (baked->sharedMaterials().empty())
        baked->SetSharedMaterials(std::move(materials));
    baked->SetEnabled(true);
    return true;
}

// Compares the other three selections with the head's: 3, 3, 3, 5 gives -1, while 3, 3, 3, 3 gives
// the crash effect of costume 3.
int32_t Costume::GetCrashEffect() const
{
    for (int32_t p = 1; p < PART_COUNT; ++p)
        if (selection[static_cast<size_t>(p)] != selection[0])
            return NO_CRASH_EFFECT;
    const CostumeDataSet* set = CostumeDataSet::instance();
    const Data* data = set ? set->GetData(selection[0]) : nullptr;
    return data ? data->crashEffect : NO_CRASH_EFFECT;
}

void Costume::OnEnable()
{
    if (loadSelf)
        LoadSavedCostume();
}

std::string Costume::Data::ModelFolder() const
{
    return folderName + "/" + std::string(CharacterDataSet::CharacterName(character));
}

// Absent fields keep the defaults of Data. A bad value throws after earlier fields have been
// written, so the entry is then only partly filled.
void Costume::Data::Read(const nlohmann::ordered_json& entry)
{
    GameItemLoadable::Read(entry);
    if (auto it = entry.find("character"); it != entry.end()) {
        auto parsed = CharacterDataSet::ParseCharacter(*it);
        if (!parsed)
            throw DataSetError("field \"character\": expected \"Zuda\", \"Minty\", \"Unnamed\" or 0 to 2, got " +
                               it->dump());
        character = *parsed;
    }
    ReadField(entry, "folderName", folderName);
    ReadField(entry, "winnable", winnable);
    if (auto it = entry.find("crashEffect"); it != entry.end()) {
        bool known = false;
        for (const auto& [name, value] : CRASH_EFFECTS) {
            // A name and its number are equal here: "RocketPack" and 2 both store 2. Numbers are
            // compared as 64 bits, so a large one can't wrap into the range.
            if ((it->is_string() && it->get<std::string>() == name) ||
                (it->is_number_integer() && it->get<int64_t>() == value)) {
                crashEffect = value;
                known = true;
                break;
            }
        }
        if (!known)
            throw DataSetError("field \"crashEffect\": expected a crash effect name or -1 to 3, got " + it->dump());
    }
}

} // namespace korvan
