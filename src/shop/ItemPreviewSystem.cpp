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
#include "shop/BoardSkin.h"
#include "shop/Costume.h"
#include "shop/CostumeDataSet.h"
#include "shop/DeckDataSet.h"
#include "shop/GraphicDataSet.h"
#include "shop/SpecialBoardSet.h"
#include "shop/TruckDataSet.h"

namespace korvan {

ItemPreviewSystem* ItemPreviewSystem::instance = nullptr;

namespace {

constexpr float CAMERA_DISTANCE = 4.0f;
constexpr const char* PARTS[] = {"Head", "Torso", "Legs", "Feet"};

void SetLayerRecursively(engine::GameObject* object, int layer)
{
    object->SetLayer(layer);
    for (size_t i = 0; i < object->transform()->childCount(); ++i)
        SetLayerRecursively(object->transform()->GetChild(i)->gameObject(), layer);
}

engine::GameObject* LoadModel(const std::string& name, int32_t index)
{
    for (int p = 0; p < 4; ++p) {
        if (name != PARTS[p] && !(name == "Costume" && p == 0))
            continue;
        const CostumeDataSet* set = CostumeDataSet::instance();
        const auto* data = set ? set->GetData(index) : nullptr;
        engine::GameObject* model = data ? Costume::LoadModel(data->ModelPath(data->ModelFolder())) : nullptr;
        if (model && name != "Costume") {
            // One part: the others are hidden.
            auto skins = model->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true);
            for (size_t k = 0; k < skins.size(); ++k)
                skins[k]->gameObject()->SetActive(static_cast<int>(k) == p);
        }
        return model;
    }
    if (name == "Deck" || name == "Graphic") {
        // A graphic is shown on the deck it is painted on.
        const DeckDataSet* set = DeckDataSet::instance();
        const auto* data = set ? set->GetData(name == "Deck" ? index : 0) : nullptr;
        return data ? Costume::LoadModel(data->ModelPath(data->folderName)) : nullptr;
    }
    if (name == "Trucks") {
        const TruckDataSet* set = TruckDataSet::instance();
        const auto* data = set ? set->GetData(index) : nullptr;
        return data ? Costume::LoadModel(data->ModelPath(data->folderName)) : nullptr;
    }
    if (name == "SpecialBoard") {
        const SpecialBoardSet* set = SpecialBoardSet::instance();
        const auto* data = set ? set->GetData(index) : nullptr;
        auto deck = data ? data->GetDeck() : std::nullopt;
        return deck ? Costume::LoadModel(deck->ModelPath(deck->folderName)) : nullptr;
    }
    return nullptr;
}

// Where a renderer's model lies: a skinned mesh in its bind pose (its
// mesh's box in its own space; the posed box hangs from the root bone),
// any other renderer by its world bounds.
engine::Bounds ModelBounds(const engine::RendererComponent& renderer)
{
    const auto* skinned = dynamic_cast<const engine::SkinnedMeshRenderer*>(&renderer);
    if (!skinned || !skinned->sharedMesh())
        return renderer.worldBounds();
    const engine::Bounds local = skinned->sharedMesh()->bounds();
    const glm::mat4& m = skinned->transform()->localToWorldMatrix();
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (int c = 0; c < 8; ++c) {
        const glm::vec3 corner = local.center + local.extents * glm::vec3(c & 1 ? 1 : -1, c & 2 ? 1 : -1, c & 4 ? 1 : -1);
        const glm::vec3 w = glm::vec3(m * glm::vec4(corner, 1.0f));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return engine::Bounds((lo + hi) * 0.5f, hi - lo);
}

} // namespace

ItemPreviewSystem* ItemPreviewSystem::Ensure()
{
    if (instance)
        return instance;
    auto* root = engine::GameObject::Create("ItemPreviewSystem");
    root->transform()->SetPosition(PLACE);
    root->SetLayer(PREVIEW_LAYER);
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
    cam->cullingMask = engine::LayerMask(1 << PREVIEW_LAYER);
    cam->clearFlags = engine::Camera::ClearFlags::SolidColor;
    cam->backgroundColor = {0.14f, 0.19f, 0.16f, 1.0f};
    cam->nearClipPlane = 0.05f;
    cam->farClipPlane = 50.0f;
    rTexture = std::make_shared<engine::RenderTexture>(ITEM_TEX_SIZE, ITEM_TEX_SIZE, 16);
    rTexture->name = "ItemPreview";
    cam->SetTargetTexture(rTexture);
    cam->SetEnabled(false);
}

void ItemPreviewSystem::OnDestroy()
{
    if (cam)
        cam->SetTargetTexture(nullptr);
    if (instance == this)
        instance = nullptr;
}

float ItemPreviewSystem::FitFieldOfView(const glm::vec3& size, float aspect, float z, float edge)
{
    float height = size.y;
    if (size.x > size.y)
        height = size.x / aspect;
    return 2.0f * std::atan((height * 0.5f + edge) / z) * 57.29578f;
}

engine::GameObject* ItemPreviewSystem::GetCostumeModel(const std::array<int32_t, 4>& parts)
{
    engine::GameObject* body = Costume::LoadModel(Global::ResourcePrefix() + BODY_MODEL);
    if (!body)
        return nullptr;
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
    if (special >= 0) {
        skin->SetSpecialBoard(special);
    } else {
        skin->SetPart(GameData::Deck, deck);
        skin->SetPart(GameData::Trucks, trucks);
        skin->SetPart(GameData::Graphic, graphic);
    }
    activeItems.push_back(board);
    return board;
}

engine::GameObject* ItemPreviewSystem::GetItem(const std::string& itemPartName)
{
    (void)itemPartName;
    return nullptr;
}

engine::GameObject* ItemPreviewSystem::GetSkinnedItem(int32_t itemIndex, const std::string& itemPartName)
{
    engine::GameObject* model = LoadModel(itemPartName, itemIndex);
    if (model) {
        model->SetActive(true);
        activeItems.push_back(model);
    }
    return model;
}

engine::RenderTextureRef ItemPreviewSystem::RenderItem(engine::GameObject* item)
{
    if (!item)
        return nullptr;
    SetLayerRecursively(item, PREVIEW_LAYER);
    if (spawnPoint->childCount() > 0 && spawnPoint->GetChild(0)->gameObject() != item)
        Release(spawnPoint->GetChild(0)->gameObject());
    currentRenderTarget = item;
    spawnPoint->SetLocalPosition({0.0f, 0.0f, 0.0f});
    // Riders face the camera; boards lie across the picture, tilted to
    // show their top.
    const bool rider = !item->GetComponentsInChildren<engine::SkinnedMeshRenderer>().empty();
    spawnPoint->SetLocalRotation(rider ? glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0))
                                       : glm::angleAxis(glm::radians(-55.0f), glm::vec3(1, 0, 0)) *
                                             glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    item->transform()->SetParent(spawnPoint, false);
    auto renderers = item->GetComponentsInChildren<engine::RendererComponent>();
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
    const glm::vec3 reach = glm::max(glm::abs(culling.max() - bounds.center), glm::abs(bounds.center - culling.min()));
    const glm::vec3 frame = glm::max(bounds.size(), 2.0f * reach);
    const float aspect = 1.0f;
    cam->fieldOfView = FitFieldOfView(frame, aspect, CAMERA_DISTANCE, renderEdgeWidth);
    // The model's centre on the camera's axis.
    const glm::vec3 offset = bounds.center - transform()->position();
    spawnPoint->SetLocalPosition({-offset.x, -offset.y, 0.0f});
    cam->SetEnabled(true);
    return rTexture;
}

std::shared_ptr<const engine::UITexture> ItemPreviewSystem::RenderSprite(engine::GameObject* item)
{
    if (!item)
        return nullptr;
    RenderItem(item);
    if (!CanDraw())
        return nullptr;
    auto* gl = dynamic_cast<engine::GlRenderer*>(&engine::Engine::renderer());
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
            const engine::Color32 c = read->GetPixel(x, picture->height - 1 - y);
            uint8_t* out = &picture->rgba[(static_cast<size_t>(y) * static_cast<size_t>(picture->width) + static_cast<size_t>(x)) * 4];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out[3] = 255;
        }
    static uint64_t version = 0;
    picture->version = ++version;
    return picture;
}

std::shared_ptr<const engine::UITexture> ItemPreviewSystem::RenderSprite(int32_t itemIndex,
                                                                         const std::string& itemPartName)
{
    if (!CanDraw())
        return nullptr;
    engine::GameObject* item = GetSkinnedItem(itemIndex, itemPartName);
    return item ? RenderSprite(item) : nullptr;
}

bool ItemPreviewSystem::CanDraw()
{
    auto* gl = dynamic_cast<engine::GlRenderer*>(&engine::Engine::renderer());
    return gl && gl->ready();
}

void ItemPreviewSystem::Release(engine::GameObject* item)
{
    if (!item)
        return;
    if (item == currentRenderTarget) {
        currentRenderTarget = nullptr;
        cam->SetEnabled(false);
    }
    std::erase(activeItems, item);
    item->SetActive(false);
    item->transform()->SetParent(nullptr, false);
    engine::Object::Destroy(item);
}

void ItemPreviewSystem::ReleaseAll()
{
    const auto items = activeItems;
    for (engine::GameObject* item : items)
        Release(item);
}

} // namespace korvan
