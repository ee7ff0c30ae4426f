/*
 * Supplies dressed preview models and draws one at a time into a shared square picture. Awake
 * builds the camera, a highlight light, the picture and a pool of templates; items then come from
 * the pool or are assembled for a whole selection, and are listed in activeItems. RenderItem hangs
 * an item under the spawn point, measures it and frames it, leaving the camera on, while
 * RenderSprite draws at once and copies the pixels for the UI. Release ends an item's use and
 * either pools or destroys it. The global instance exists from Awake to OnDestroy.
 */
#include "shop/ItemPreviewSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Mesh.h"
#include "engine/render/RendererComponent.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/Transform.h"
#include "engine/scene/UICanvas.h"
#include "core/GameData.h"
#include "core/Global.h"
#include "core/Layers.h"
#include "core/ObjectPool.h"
#include "engine/render/Light.h"
#include "shop/BoardPreviewObj.h"
#include "shop/BoardSkin.h"
#include "shop/CostumePreviewObj.h"
#include "shop/GraphicPreviewObj.h"
#include "shop/ItemPreviewObject.h"
#include "shop/SpecialBoardPreviewObj.h"
#include "shop/Costume.h"
#include "shop/CostumeDataSet.h"
#include "shop/DeckDataSet.h"
#include "shop/GraphicDataSet.h"
#include "shop/SpecialBoardSet.h"
#include "shop/TruckDataSet.h"

namespace korvan {

// Read directly by the racks, which spawn nothing while it is null.
ItemPreviewSystem* ItemPreviewSystem::instance = nullptr;

namespace {

// Used both to place the camera and to compute its field of view; the two must agree or models are
// framed at the wrong size.
constexpr float CAMERA_DISTANCE = 4.0f;
// The order is that of CostumePreviewObj's partType: 0 to 3 are these parts and 4 is the whole
// costume.
constexpr const char* PARTS[] = {"Head", "Torso", "Legs", "Feet"};

void SetLayerRecursively(engine::GameObject* object, int layer)
{
    object->SetLayer(layer);
    for (size_t i = 0; i < object->transform()->childCount(); ++i)
        SetLayerRecursively(object->transform()->GetChild(i)->gameObject(), layer);
}

// How a model is turned to show itself to the preview camera (on its -z
// side): riders face it, boards lie across the picture tilted to show their top.
const glm::quat RIDER_POSE = glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0));
// The right-hand turn applies first: the board is swung across the picture, then tilted about the
// picture's horizontal axis.
const glm::quat BOARD_POSE = glm::angleAxis(glm::radians(-55.0f), glm::vec3(1, 0, 0)) *
                             glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));

// A board model for the board templates: a board skin with its two part roots.
engine::GameObject* BoardModel(engine::Transform* parent)
{
    // ItemPreviewObject::model() finds the model by this name.
    auto* board = engine::GameObject::Create("Model", parent);
    for (const char* part : {"Deck", "Trucks"})
        engine::GameObject::Create(part, board->transform());
    board->AddComponent<BoardSkin>();
    board->transform()->SetLocalRotation(BOARD_POSE);
    return board;
}

// One preview template (inactive), or null when its model is missing.
engine::GameObject* MakeTemplate(const std::string& name, engine::Transform* parent)
{
    auto* root = engine::GameObject::Create(name, parent);
    // Switched off while it is put together; GetItem switches the copies on.
    root->SetActive(false);
    for (int p = 0; p <= 4; ++p) {
        // "Legs" matches at p = 2 and "Costume" at p = 4. A name that matches none of the five
        // falls through to the board templates below.
        if (name != (p < 4 ? PARTS[p] : "Costume"))
            continue;
        engine::GameObject* body = Costume::LoadModel(Global::ResourcePrefix() + ItemPreviewSystem::BODY_MODEL);
        if (!body) {
            // The half-built root goes too, so no empty template is left behind.
            engine::Object::Destroy(root);
            return nullptr;
        }
        body->SetName("Model");
        body->transform()->SetParent(root->transform(), false);
        body->transform()->SetLocalRotation(RIDER_POSE);
        body->AddComponent<Costume>();
        root->AddComponent<CostumePreviewObj>()->partType = p;
        return root;
    }
    // Deck, trucks, graphic and special board previews share one model and differ in the component
    // that dresses it.
    BoardModel(root->transform());
    if (name == "Deck" || name == "Trucks")
        root->AddComponent<BoardPreviewObj>()->part = name == "Deck" ? BoardSkin::Deck : BoardSkin::Trucks;
    else if (name == "Graphic")
        root->AddComponent<GraphicPreviewObj>();
    else
        root->AddComponent<SpecialBoardPreviewObj>();
    return root;
}

} // namespace

ItemPreviewSystem* ItemPreviewSystem::Ensure()
{
    if (instance)
        return instance;
    auto* root = engine::GameObject::Create("ItemPreviewSystem");
    root->transform()->SetPosition(PLACE);
    root->SetLayer(PREVIEW_LAYER);
    // The global pointer is set by Awake, not here.
    return root->AddComponent<ItemPreviewSystem>();
}

void ItemPreviewSystem::Awake()
{
    instance = this;
    auto* spawn = engine::GameObject::Create("RenderPosition");
    spawn->transform()->SetParent(transform(), false);
    spawnPoint = spawn->transform();
    auto* camObject = engine::GameObject::Create("PreviewCamera");
    camObject->transform()->SetParent(transform(), false);
    camObject->transform()->SetLocalPosition({0.0f, 0.0f, -CAMERA_DISTANCE});
    cam = camObject->AddComponent<engine::Camera>();
    cam->cullingMask = engine::LayerMask(CameraMask());
    auto* glow = engine::GameObject::Create("HighlightLight");
    glow->transform()->SetParent(transform(), false);
    glow->transform()->SetLocalRotation(glm::quat(glm::radians(glm::vec3(35.0f, 20.0f, 0.0f))));
    auto* glowLight = glow->AddComponent<engine::Light>();
    glowLight->color = {1.0f, 0.78f, 0.3f, 1.0f};
    glowLight->intensity = 1.3f;
    glowLight->tintBaked = true;
    glowLight->cullingMask = 1 << Layers::SELECTION_HIGHLIGHT;
    cam->clearFlags = engine::Camera::ClearFlags::SolidColor;
    cam->backgroundColor = {0.14f, 0.19f, 0.16f, 1.0f};
    cam->nearClipPlane = 0.05f;
    cam->farClipPlane = 50.0f;
    rTexture = std::make_shared<engine::RenderTexture>(ITEM_TEX_SIZE, ITEM_TEX_SIZE, 16);
    rTexture->name = "ItemPreview";
    cam->SetTargetTexture(rTexture);
    // Off until RenderItem has something to show.
    cam->SetEnabled(false);
    // The pool of preview templates; its parked copies wait under it.
    auto* poolObject = engine::GameObject::Create("ItemPreviewPool");
    poolObject->transform()->SetParent(transform(), false);
    auto* templates = engine::GameObject::Create("Templates", poolObject->transform());
    // Keeps the originals out of the scene whatever their own active state.
    templates->SetActive(false);
    std::vector<engine::GameObject*> made;
    // A template whose body model is missing is left out, and the rest are still pooled.
    for (const char* name : TEMPLATE_NAMES)
        if (engine::GameObject* t = MakeTemplate(name, templates->transform()))
            made.push_back(t);
    itemPreviewPool = poolObject->AddComponent<ObjectPool>();
    itemPreviewPool->Init(made, false);
}

void ItemPreviewSystem::OnDestroy()
{
    // The camera lets go of the picture before the system's own reference to it ends.
    if (cam)
        cam->SetTargetTexture(nullptr);
    // Another system may have taken over the pointer since; that one is left in place.
    if (instance == this)
        instance = nullptr;
}

int ItemPreviewSystem::CameraMask()
{
    // Besides ordinary previews the camera sees highlighted ones, which have a light of their own,
    // and shadows.
    return (1 << PREVIEW_LAYER) | (1 << Layers::SELECTION_HIGHLIGHT) | (1 << Layers::SHADOW);
}

void ItemPreviewSystem::FrameFixed(float size)
{
    spawnPoint->SetLocalPosition(glm::vec3(0.0f));
    // Frames a fixed square of that size around the spawn point instead of measuring the model, so
    // different items keep their relative sizes.
    cam->fieldOfView = FitFieldOfView(glm::vec3(size), 1.0f, CAMERA_DISTANCE, renderEdgeWidth);
}

engine::Bounds ItemPreviewSystem::ModelBounds(const engine::RendererComponent& renderer)
{
    const auto* skinned = dynamic_cast<const engine::SkinnedMeshRenderer*>(&renderer);
    // Other renderers, and skinned ones without a mesh, give their usual world box.
    if (!skinned || !skinned->sharedMesh())
        return renderer.worldBounds();
    // The mesh's own box is carried to world space by the renderer's transform, because a skinned
    // renderer's world box hangs from its root bone and can sit off the model.
    const engine::Bounds local = skinned->sharedMesh()->bounds();
    const glm::mat4& m = skinned->transform()->localToWorldMatrix();
    // Starts inside out, so the first corner sets both ends.
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (int c = 0; c < 8; ++c) {
        // The three bits of c pick the signs: c = 5 is +x, -y, +z. All eight corners are needed
        // since the matrix may rotate the box.
        const glm::vec3 corner = local.center + local.extents * glm::vec3(c & 1 ? 1 : -1, c & 2 ? 1 : -1, c & 4 ? 1 : -1);
        const glm::vec3 w = glm::vec3(m * glm::vec4(corner, 1.0f));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return engine::Bounds((lo + hi) * 0.5f, hi - lo);
}

float ItemPreviewSystem::FitFieldOfView(const glm::vec3& size, float aspect, float z, float edge)
{
    float height = size.y;
    // A wide model is limited by the picture's width, so its width is turned into the height
    // needed to hold it. Depth plays no part.
    if (size.x > size.y)
        height = size.x / aspect;
    // Twice the angle of half the height seen from distance z, in degrees. A model 2 by 1 at
    // aspect 1, z = 4 and no edge gives 2 * atan(0.25), about 28 degrees.
    return 2.0f * std::atan((height * 0.5f + edge) / z) * 57.29578f;
}

engine::GameObject* ItemPreviewSystem::GetCostumeModel(const std::array<int32_t, 4>& parts)
{
    engine::GameObject* body = Costume::LoadModel(Global::ResourcePrefix() + BODY_MODEL);
    if (!body)
        return nullptr;
    // No ItemPreviewObject is added, so Release destroys this body instead of pooling it.
    auto* costume = body->AddComponent<Costume>();
    costume->LoadCostume({parts.begin(), parts.end()});
    activeItems.push_back(body);
    return body;
}

engine::GameObject* ItemPreviewSystem::GetBoardModel(int32_t deck, int32_t trucks, int32_t graphic, int32_t special)
{
    auto* board = engine::GameObject::Create("PreviewBoard");
    for (const char* part : {"Deck", "Trucks"})
        engine::GameObject::Create(part)->transform()->SetParent(board->transform(), false);
    auto* skin = board->AddComponent<BoardSkin>();
    skin->Setup();
    // A special board replaces the three separate parts, whose indices are then ignored.
    if (special >= 0) {
        skin->SetSpecialBoard(special);
    } else {
        // The deck goes on before the graphic, which is painted on its renderer.
        skin->SetPart(GameData::Deck, deck);
        skin->SetPart(GameData::Trucks, trucks);
        skin->SetPart(GameData::Graphic, graphic);
    }
    activeItems.push_back(board);
    return board;
}

engine::GameObject* ItemPreviewSystem::GetItem(const std::string& itemPartName)
{
    engine::GameObject* item = itemPreviewPool ? itemPreviewPool->GetObject(itemPartName) : nullptr;
    if (!item)
        return nullptr;
    activeItems.push_back(item);
    // Switched on before dressing, because Fit counts just the renderers that are active in the
    // hierarchy.
    item->SetActive(true);
    return item;
}

engine::GameObject* ItemPreviewSystem::GetSkinnedItem(int32_t itemIndex, const std::string& itemPartName)
{
    engine::GameObject* item = GetItem(itemPartName);
    if (!item)
        return nullptr;
    // A copy is placed fresh: no scale of a row it stood in before.
    item->transform()->SetLocalScale(glm::vec3(1.0f));
    if (auto* preview = item->GetComponent<ItemPreviewObject>()) {
        // Initialize prepares the copy, which may still carry its last item, and Skin then dresses
        // and fits it.
        preview->Initialize();
        preview->Skin(itemIndex);
    }
    return item;
}

engine::RenderTextureRef ItemPreviewSystem::RenderItem(engine::GameObject* item)
{
    if (!item)
        return nullptr;
    // The item may come from elsewhere with other layers; on this one the preview camera sees it.
    SetLayerRecursively(item, PREVIEW_LAYER);
    // One item is shown at a time. Releasing the old one can switch the camera off, which is why
    // it is enabled again at the end.
    if (spawnPoint->childCount() > 0 && spawnPoint->GetChild(0)->gameObject() != item)
        Release(spawnPoint->GetChild(0)->gameObject());
    currentRenderTarget = item;
    // The last item's centring shift is cleared first, or it would be measured as part of this
    // one.
    spawnPoint->SetLocalPosition({0.0f, 0.0f, 0.0f});
    // A preview template carries its own pose; a whole selection's model
    // is turned here: riders face the camera, boards lie across the
    // picture, tilted to show their top.
    const bool posed = item->GetComponent<ItemPreviewObject>() != nullptr;
    // A skinned mesh is what tells a rider from a board.
    const bool rider = !item->GetComponentsInChildren<engine::SkinnedMeshRenderer>().empty();
    spawnPoint->SetLocalRotation(posed ? glm::quat(1, 0, 0, 0) : rider ? RIDER_POSE : BOARD_POSE);
    item->transform()->SetParent(spawnPoint, false);
    item->transform()->SetLocalPosition(glm::vec3(0.0f));
    auto renderers = item->GetComponentsInChildren<engine::RendererComponent>();
    // With nothing to measure the picture is returned as it stands, without enabling the camera
    // here.
    if (renderers.empty())
        return rTexture;
    engine::Bounds bounds = ModelBounds(*renderers[0]);
    for (size_t i = 1; i < renderers.size(); ++i)
        bounds.Encapsulate(ModelBounds(*renderers[i]));
    // The frame also holds every renderer's culling box (a skinned part's
    // hangs from its root bone), so no part is culled at the picture's edge.
    engine::Bounds culling = renderers[0]->worldBounds();
    for (size_t i = 1; i < renderers.size(); ++i)
        culling.Encapsulate(renderers[i]->worldBounds());
    // The farthest the culling box extends from the model's centre on each axis. With the centre
    // at x = 0.5 and a box from -1 to 3, the reach is 2.5 and the frame at least 5 wide, as the
    // picture is symmetric about the centre.
    const glm::vec3 reach = glm::max(glm::abs(culling.max() - bounds.center), glm::abs(bounds.center - culling.min()));
    const glm::vec3 frame = glm::max(bounds.size(), 2.0f * reach);
    const float aspect = 1.0f;
    cam->fieldOfView = FitFieldOfView(frame, aspect, CAMERA_DISTANCE, renderEdgeWidth);
    // The model's centre on the camera's axis.
    const glm::vec3 offset = bounds.center - transform()->position();
    // Moved in the picture plane alone; the spawn point stays at the distance the field of view
    // was computed for.
    spawnPoint->SetLocalPosition({-offset.x, -offset.y, 0.0f});
    cam->SetEnabled(true);
    return rTexture;
}

std::shared_ptr<const engine::UITexture> ItemPreviewSystem::RenderSprite(engine::GameObject* item)
{
    if (!item)
        return nullptr;
    // Places and frames the item even if nothing can be drawn afterwards.
    RenderItem(item);
    if (!CanDraw())
        return nullptr;
    auto* gl = dynamic_cast<engine::GlRenderer*>(&engine::Engine::renderer());
    // This draw happens outside the usual frame, so the renderers are prepared by hand first.
    for (auto* r : item->GetComponentsInChildren<engine::RendererComponent>())
        r->PrepareFrame();
    gl->RenderCamera(*cam, engine::RenderSettings::Current());
    auto read = gl->Read(rTexture.get());
    if (!read || !read->valid())
        return nullptr;
    auto picture = std::make_shared<engine::UITexture>();
    picture->width = read->width();
    picture->height = read->height();
    picture->rgba.resize(static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height) * 4);
    // Texture rows run bottom-up, the UI's top-down.
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x) {
            // In a picture 4 rows high, output row 0 reads texture row 3.
            const engine::Color32 c = read->GetPixel(x, picture->height - 1 - y);
            uint8_t* out = &picture->rgba[(static_cast<size_t>(y) * static_cast<size_t>(picture->width) + static_cast<size_t>(x)) * 4];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            // Opaque whatever alpha the camera left in the texture.
            out[3] = 255;
        }
    // Counted across all pictures made here, so a new one differs in version from those before it.
    static uint64_t version = 0;
    picture->version = ++version;
    return picture;
}

std::shared_ptr<const engine::UITexture> ItemPreviewSystem::RenderSprite(int32_t itemIndex,
                                                                         const std::string& itemPartName)
{
    // Tested before an item is taken, so no copy leaves the pool for a picture that cannot be
    // made.
    if (!CanDraw())
        return nullptr;
    engine::GameObject* item = GetSkinnedItem(itemIndex, itemPartName);
    // The item stays under the spawn point and in use until it is released or another one is
    // rendered.
    return item ? RenderSprite(item) : nullptr;
}

bool ItemPreviewSystem::CanDraw()
{
    auto* gl = dynamic_cast<engine::GlRenderer*>(&engine::Engine::renderer());
    // False for a different kind of renderer as well as for one not ready yet; RenderSprite relies
    // on this before using its own cast.
    return gl && gl->ready();
}

void ItemPreviewSystem::Release(engine::GameObject* item)
{
    if (!item)
        return;
    // The camera is stopped along with the item it was showing.
    if (item == currentRenderTarget) {
        currentRenderTarget = nullptr;
        cam->SetEnabled(false);
    }
    std::erase(activeItems, item);
    // The component marks a copy of a pooled template; models from GetCostumeModel and
    // GetBoardModel lack it and are destroyed below.
    if (itemPreviewPool && item->GetComponent<ItemPreviewObject>()) {
        itemPreviewPool->ReleaseObject(item);
        return;
    }
    item->SetActive(false);
    // Detached first, so the spawn point no longer counts it as its child.
    item->transform()->SetParent(nullptr, false);
    engine::Object::Destroy(item);
}

void ItemPreviewSystem::ReleaseAll()
{
    // Works on a copy, since Release erases from activeItems. Previews taken over by a rack are no
    // longer in the list and stay.
    const auto items = activeItems;
    for (engine::GameObject* item : items)
        Release(item);
}

} // namespace korvan
