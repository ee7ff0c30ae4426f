/*
 * Slides rows of item previews past a fixed camera and spawns previews as positions come near the
 * middle. Create builds the camera, picture and lights, Initialize supplies the callbacks and
 * rows, and UpdateState gives the set lengths, without which nothing spawns. From then on Step
 * asks for each row's position, eases the row towards it, spawns what comes into reach and scales
 * the previews by distance. Spawned previews stay in their row's map, keyed by position, and are
 * dressed again in place when the state changes.
 */
#include "shop/ItemPreviewRack.h"

#include <cmath>
#include <limits>

#include <glm/gtc/quaternion.hpp>

#include "engine/base/Mathf.h"
#include "engine/base/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "shop/ItemPreviewObject.h"
#include "shop/ItemPreviewSystem.h"

namespace korvan {

namespace {
// Children keep their own layer when a parent's changes, so the whole tree is walked.
void SetLayerRecursively(engine::GameObject* object, int layer)
{
    object->SetLayer(layer);
    for (size_t i = 0; i < object->transform()->childCount(); ++i)
        SetLayerRecursively(object->transform()->GetChild(i)->gameObject(), layer);
}

// Half a turn about the up axis, used for the camera and again for the previews, so that they face
// each other.
const glm::quat FACING_RACK = glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0));

// Halves to even, as the rows count their positions.
int32_t RoundEven(float v)
{
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int32_t>(std::nearbyint(v));
}
} // namespace

std::string ItemPreviewRack::PartFrame::name() const
{
    return root ? root->gameObject()->name() : std::string();
}

float ItemPreviewRack::PartFrame::position() const
{
    return root ? root->localPosition().x : 0.0f;
}

ItemPreviewRack* ItemPreviewRack::Create(const std::string& name, const glm::vec3& place, int rows, glm::ivec2 pixels)
{
    auto* object = engine::GameObject::Create(name);
    object->transform()->SetPosition(place);
    auto* rack = object->AddComponent<ItemPreviewRack>();
    // At least one row, since the picture's height is derived from the count.
    rows = std::max(rows, 1);
    rack->rows = rows;
    rack->itemSpacing = 1.25f;
    pixels = glm::max(pixels, glm::ivec2(16));
    const float height = rack->rowSpacing * static_cast<float>(rows);

    auto* camObject = engine::GameObject::Create("RackCamera", object->transform());
    // The camera looks along -z, so a row's later positions (further down
    // -x) come in from the right, where the picker's next step is.
    camObject->transform()->SetLocalRotation(FACING_RACK);
    rack->cam = camObject->AddComponent<engine::Camera>();
    rack->cam->orthographic = true;
    rack->cam->orthographicSize = height * 0.5f;
    rack->cam->nearClipPlane = 1.0f;
    rack->cam->farClipPlane = 20.0f;
    rack->cam->clearFlags = engine::Camera::ClearFlags::SolidColor;
    rack->cam->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
    // The camera draws these two layers alone, so a preview shows up once UpdateItemLockedState
    // has put it on one of them.
    rack->cam->cullingMask = engine::LayerMask((1 << rack->lockedLightingLayer) | (1 << rack->unlockedLightingLayer));
    rack->texture = std::make_shared<engine::RenderTexture>(pixels.x, pixels.y, 16);
    rack->texture->name = name;
    rack->cam->SetTargetTexture(rack->texture);
    // Needs the camera and rows set above; it places the camera and derives the visible width.
    rack->Fit(pixels);

    // Owned items in a warm full light from the front; locked ones in a
    // dim cold one, so they read as shadows of what they would be.
    auto light = [&](const char* lightName, int layer, engine::Color colour, float intensity) {
        auto* l = engine::GameObject::Create(lightName, object->transform());
        l->transform()->SetLocalRotation(glm::quat(glm::radians(glm::vec3(30.0f, 155.0f, 0.0f))));
        auto* component = l->AddComponent<engine::Light>();
        component->color = colour;
        component->intensity = intensity;
        // Bound to a single layer, so moving a preview to the other layer is all it takes to
        // change its lighting.
        component->cullingMask = 1 << layer;
        component->tintBaked = true;
        return component;
    };
    rack->unlockedLight = light("OwnedLight", rack->unlockedLightingLayer, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f);
    rack->lockedLight = light("LockedLight", rack->lockedLightingLayer, {0.32f, 0.36f, 0.48f, 1.0f}, 1.0f);
    return rack;
}

void ItemPreviewRack::Fit(glm::ivec2 pixels)
{
    pixels = glm::max(pixels, glm::ivec2(16));
    // Resized in place, so whoever holds the texture keeps the same object.
    if (texture && (texture->width() != pixels.x || texture->height() != pixels.y))
        texture->Resize(pixels.x, pixels.y);
    // For 3 rows 1.5 apart the height is 4.5. A picture of 800 by 600 then shows a width of 6, and
    // the camera sits at y = -1.5 - 0.18 = -1.68, the middle row less the lift.
    const float height = rowSpacing * static_cast<float>(rows);
    itemDisplayWidth = height * static_cast<float>(pixels.x) / static_cast<float>(pixels.y);
    if (cam) {
        cam->orthographicSize = height * 0.5f;
        // A little low: the rows stand above the carousels' names.
        cam->transform()->SetLocalPosition({0.0f, -rowSpacing * static_cast<float>(rows - 1) * 0.5f - rowLift, 10.0f});
    }
    // A wider picture shows positions it never spawned.
    for (size_t p = 0; p < frames.size(); ++p)
        if (frames[p].index >= 0)
            CheckItemSpawns(static_cast<int>(p), frames[p].index);
}

void ItemPreviewRack::OnDestroy()
{
    if (cam)
        cam->SetTargetTexture(nullptr);
}

void ItemPreviewRack::Initialize(std::function<float(int)> onPartSetPositionRequest,
                                 std::function<int32_t(int, int32_t)> onPartSetItemIndexRequest,
                                 std::function<bool(int, int32_t)> onPartIndexUnlockedRequest,
                                 const std::vector<std::string>& partNames)
{
    onPositionRequest = std::move(onPartSetPositionRequest);
    onItemRequest = std::move(onPartSetItemIndexRequest);
    onUnlockedRequest = std::move(onPartIndexUnlockedRequest);
    frames.clear();
    for (size_t i = 0; i < partNames.size(); ++i) {
        // A row already under the rack is reused by its name. The name also selects the preview
        // template in CheckItemSpawns, so it has to match one of the system's templates.
        engine::Transform* root = transform()->Find(partNames[i]);
        if (!root) {
            root = engine::GameObject::Create(partNames[i], transform())->transform();
            root->SetLocalPosition({0.0f, -rowSpacing * static_cast<float>(i), 0.0f});
        }
        PartFrame frame;
        frame.root = root;
        frames.push_back(frame);
    }
}

int ItemPreviewRack::itemShowHalfCount() const
{
    // Half the positions that fit across the picture, with one to spare: a width of 6 at spacing
    // 1.25 gives (4.8 + 1) / 2 = 2.9, so 3.
    return RoundEven((itemDisplayWidth / itemSpacing + 1.0f) * 0.5f);
}

void ItemPreviewRack::SetFramePosition(int part, int32_t index)
{
    if (part < 0 || static_cast<size_t>(part) >= frames.size())
        return;
    PartFrame& frame = frames[static_cast<size_t>(part)];
    glm::vec3 p = frame.root->localPosition();
    // Previews stand at -position * itemSpacing inside the row, so moving the row by +index *
    // itemSpacing brings that one to the centre. At spacing 1.25, index 4 puts the row at 5 and
    // its preview at -5.
    p.x = static_cast<float>(index) * itemSpacing;
    frame.root->SetLocalPosition(p);
    // The jump is done at once; left-over speed would make the next Step drift away from it.
    frame.velocity = 0.0f;
}

void ItemPreviewRack::SetFrameActive(int part, bool on)
{
    if (part >= 0 && static_cast<size_t>(part) < frames.size())
        frames[static_cast<size_t>(part)].root->gameObject()->SetActive(on);
}

void ItemPreviewRack::UpdateState(const std::vector<int32_t>& partSetLengths)
{
    // The shorter list sets the end, so rows without a length keep their old state.
    for (size_t p = 0; p < frames.size() && p < partSetLengths.size(); ++p)
        UpdateItemState(static_cast<int>(p), partSetLengths[p]);
}

void ItemPreviewRack::UpdateItemState(int part, int32_t setLength)
{
    // The part is not checked here; it has to be a valid row.
    PartFrame& frame = frames[static_cast<size_t>(part)];
    frame.setLength = setLength;
    for (auto& [k, preview] : frame.items) {
        const int32_t n = onItemRequest ? onItemRequest(part, k) : -1;
        // Hidden but kept in the map, so a later update can show the same copy again when the
        // position has an item.
        if (n == -1) {
            preview->gameObject()->SetActive(false);
            continue;
        }
        preview->gameObject()->SetActive(true);
        preview->Skin(n);
        UpdateItemLockedState(part, k);
    }
    // Positions the row now reaches that it never spawned (a longer set).
    if (frame.index >= 0)
        CheckItemSpawns(part, frame.index);
}

void ItemPreviewRack::UpdateItemLockedState(int part, int32_t index)
{
    PartFrame& frame = frames[static_cast<size_t>(part)];
    auto found = frame.items.find(index);
    if (found == frame.items.end())
        return;
    // Asked by position in the row, not by item index. Without a callback the preview counts as
    // locked.
    const bool owned = onUnlockedRequest && onUnlockedRequest(part, index);
    SetLayerRecursively(found->second->gameObject(), owned ? unlockedLightingLayer : lockedLightingLayer);
}

void ItemPreviewRack::Place(PartFrame& frame, int32_t position, ItemPreviewObject& preview) const
{
    engine::Transform* t = preview.transform();
    t->SetParent(frame.root, false);
    // Later positions lie further down -x, the counterpart of the row's +x movement.
    t->SetLocalPosition({-static_cast<float>(position) * itemSpacing, 0.0f, 0.0f});
    // Templates show themselves to a camera on their -z side; the rack's is on +z.
    t->SetLocalRotation(FACING_RACK);
}

void ItemPreviewRack::CheckItemSpawns(int part, int32_t index)
{
    ItemPreviewSystem* system = ItemPreviewSystem::instance;
    if (!system)
        return;
    PartFrame& frame = frames[static_cast<size_t>(part)];
    const int h = itemShowHalfCount();
    // The end is exclusive: around index 5 with h = 3 positions 2 to 7 are visited, cut to the
    // set's bounds. Nothing outside the window is removed.
    for (int32_t k = std::max(index - h, 0); k < std::min(index + h, frame.setLength); ++k) {
        if (frame.items.contains(k))
            continue;
        const int32_t item = onItemRequest ? onItemRequest(part, k) : -1;
        engine::GameObject* model = item >= 0 ? system->GetSkinnedItem(item, frame.name()) : nullptr;
        auto* preview = model ? model->GetComponent<ItemPreviewObject>() : nullptr;
        // Not entered in the map, so the position is tried again at the next check.
        if (!preview)
            continue;
        // The rack's previews are its own, not the preview camera's.
        std::erase(system->activeItems, model);
        Place(frame, k, *preview);
        frame.items[k] = preview;
        // Has to follow the map entry, because the preview is looked up there.
        UpdateItemLockedState(part, k);
    }
}

void ItemPreviewRack::Step(float deltaTime)
{
    const float rackX = transform()->position().x;
    for (size_t i = 0; i < frames.size(); ++i) {
        PartFrame& frame = frames[i];
        if (!frame.root || !onPositionRequest)
            continue;
        const int part = static_cast<int>(i);
        // May lie between two positions while the picker is dragged.
        const float p = onPositionRequest(part);
        glm::vec3 at = frame.root->localPosition();
        at.x = engine::Mathf::SmoothDamp(at.x, p * itemSpacing, frame.velocity, frameMoveSmoothTime,
                                         std::numeric_limits<float>::infinity(), deltaTime);
        frame.root->SetLocalPosition(at);
        const int32_t rounded = RoundEven(p);
        // Spawning is checked when the nearest position changes, not on each frame.
        if (rounded != frame.index) {
            CheckItemSpawns(part, rounded);
            frame.index = rounded;
        }
        for (auto& [k, preview] : frame.items) {
            // Distance from the rack's centre as a share of the visible width, so 0.5 is the
            // picture's edge. With the default curve a preview at 0.25 is scaled to 0.775, halfway
            // between 1 and 0.55.
            const float d = std::abs(rackX - preview->transform()->position().x) / std::max(itemDisplayWidth, 1e-3f);
            preview->transform()->SetLocalScale(glm::vec3(adjacentItemScaleCurve.Evaluate(d)));
        }
    }
}

void ItemPreviewRack::Detach()
{
    // Step skips rows without a position callback, so a direct call after this moves nothing. The
    // callbacks may refer to the owner and must not outlive it.
    onPositionRequest = nullptr;
    onItemRequest = nullptr;
    onObjectRequest = nullptr;
    onUnlockedRequest = nullptr;
    gameObject()->SetActive(false);
}

void ItemPreviewRack::Update()
{
    Step(engine::Time::DeltaTime());
}

} // namespace korvan
