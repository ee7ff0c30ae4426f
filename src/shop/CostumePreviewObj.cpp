/*
 * Shows a costume, or a single part of one, on a preview model. Initialize gives the model a
 * Costume component and activates only the objects that `partType` calls for; Skin runs it on
 * demand, puts the costume on and then calls Fit. Which objects are active is decided only in
 * Initialize, so a later change of `partType` needs another call to it.
 */
#include "shop/CostumePreviewObj.h"

#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/Head.h"
#include "shop/Costume.h"
#include "shop/CostumeDataSet.h"

namespace korvan {

namespace {
void CollectFaces(engine::Transform* node, std::vector<engine::GameObject*>& out)
{
    for (const char* name : Head::FACE_NAMES)
        if (node->gameObject()->name() == name)
            out.push_back(node->gameObject());
    for (size_t i = 0; i < node->childCount(); ++i)
        CollectFaces(node->GetChild(i), out);
}
} // namespace

void CostumePreviewObj::RegisterFields(engine::ComponentFields<CostumePreviewObj>& f)
{
    f.Field("partType", &CostumePreviewObj::partType).Field("cellSize", &CostumePreviewObj::cellSize);
}

void CostumePreviewObj::Initialize()
{
    engine::Transform* m = model();
    // Without a model `costume_` stays unset, and the next Skin call tries again.
    if (!m)
        return;
    costume_ = m->gameObject()->GetComponent<Costume>();
    if (!costume_)
        costume_ = m->gameObject()->AddComponent<Costume>();
    costume_->Setup();
    bones = costume_->bones ? *costume_->bones : std::map<std::string, engine::Transform*>{};
    skinRenderers = m->gameObject()->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true);
    facePlates.clear();
    CollectFaces(m, facePlates);
    // One part: the body shows only that part (and the head its face).
    const bool all = partType == Costume::All;
    // For Legs, only the legs renderer's object stays active and every face is hidden.
    for (int32_t p = 0; p < Costume::PART_COUNT; ++p)
        if (engine::SkinnedMeshRenderer* r = costume_->partRenderers[static_cast<size_t>(p)])
            r->gameObject()->SetActive(all || p == partType);
    // The parts are drawn separately here, so the merged renderer is kept out of view.
    if (engine::SkinnedMeshRenderer* bake = costume_->partRenderers[Costume::PART_COUNT])
        bake->gameObject()->SetActive(false);
    const bool faces = all || partType == Costume::Head;
    // The face objects are alternatives, so just the first one found is shown.
    for (engine::GameObject* face : facePlates)
        face->SetActive(faces && face == facePlates.front());
}

void CostumePreviewObj::Skin(int32_t index)
{
    if (!costume_)
        Initialize();
    if (!costume_)
        return;
    costume_->SetCostume(index, partType == Costume::All ? Costume::All : partType);
    // The face follows the costume's character, and matters only where the head is on view.
    if (partType == Costume::All || partType == Costume::Head) {
        const CostumeDataSet* set = CostumeDataSet::instance();
        if (const auto* data = set ? set->GetData(index) : nullptr)
            costume_->SetFace(data->characterIndex());
    }
    Fit();
}

} // namespace korvan
