#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Bounds.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Component.h"

namespace engine {
class Camera;
class GameObject;
class RendererComponent;
class Transform;
struct UITexture;
} // namespace engine

namespace korvan {

// The front end's single renderer of an item model into a 512 × 512
// picture: an off-screen camera on its own layer, far below the world,
// fitted to the model's size, drawing into one render texture. Models are
// made from the items' templates by name: "Costume" (a whole costume),
// "Head", "Torso", "Legs", "Feet" (one part), "Deck", "Trucks", "Graphic"
// (the deck it is painted on) and "SpecialBoard".
class ObjectPool;

// Preview models come from a pool of preview templates, one per name, each
// with its preview object (`ItemPreviewObject`) that dresses it with an
// item; the pickers' racks take their previews from the same pool.
class ItemPreviewSystem : public engine::Component {
public:
    static constexpr int ITEM_TEX_SIZE = 512;
    // The layer only the preview camera draws.
    static constexpr int PREVIEW_LAYER = 31;
    // The camera also draws the pickers' marked parts: the parts not owned
    // glow in their own warm light (Layers::SELECTION_HIGHLIGHT), the owned
    // ones stand beside them in the shadow layer (Layers::SHADOW).
    static int CameraMask();
    static inline const glm::vec3 PLACE{0.0f, -5000.0f, 0.0f};

    static ItemPreviewSystem* instance;
    // The system, made on first use; null where nothing can be drawn.
    static ItemPreviewSystem* Ensure();
    // A renderer that draws (a GL context) is in use.
    static bool CanDraw();

    float renderEdgeWidth = 0.2f;
    engine::Camera* cam = nullptr;
    engine::Transform* spawnPoint = nullptr;
    engine::RenderTextureRef rTexture;
    engine::GameObject* currentRenderTarget = nullptr;
    std::vector<engine::GameObject*> activeItems;
    ObjectPool* itemPreviewPool = nullptr;
    // The template names of the pool.
    static constexpr const char* TEMPLATE_NAMES[] = {"Head", "Torso", "Legs", "Feet", "Costume",
                                                     "Deck", "Trucks", "Graphic", "SpecialBoard"};

    // The field of view (degrees) that fits bounds of this size with the
    // edge margin, for a camera at depth z with this aspect ratio.
    static float FitFieldOfView(const glm::vec3& size, float aspect, float z, float edge);
    // Where a renderer's model lies: a skinned mesh in its bind pose (its
    // mesh's box in its own space; the posed box hangs from the root bone),
    // any other renderer by its world bounds.
    static engine::Bounds ModelBounds(const engine::RendererComponent& renderer);

    // The preview models of a whole selection: the rider body wearing four
    // parts (each from its costume), and a board of a deck, trucks and a
    // graphic or of a special board (index >= 0).
    engine::GameObject* GetCostumeModel(const std::array<int32_t, 4>& parts);
    engine::GameObject* GetBoardModel(int32_t deck, int32_t trucks, int32_t graphic, int32_t special);
    static constexpr const char* BODY_MODEL = "Riders/Body";

    // A copy of the template of that name from the pool, active, counted in
    // activeItems; null for a name the pool does not hold.
    engine::GameObject* GetItem(const std::string& itemPartName);
    // GetItem, then its preview object's Initialize and Skin(itemIndex).
    engine::GameObject* GetSkinnedItem(int32_t itemIndex, const std::string& itemPartName);
    // Puts the model before the camera, fitted; the camera keeps drawing
    // into the texture until the model is released.
    engine::RenderTextureRef RenderItem(engine::GameObject* item);
    // Frames the current model by a fixed size around the spawn point
    // instead of its own bounds (models whose size the caller sets).
    void FrameFixed(float size);
    // The model drawn once and read back into a picture for the UI; null
    // without a renderer that draws.
    std::shared_ptr<const engine::UITexture> RenderSprite(engine::GameObject* item);
    std::shared_ptr<const engine::UITexture> RenderSprite(int32_t itemIndex, const std::string& itemPartName);
    // A pooled model goes back to the pool; any other is destroyed.
    void Release(engine::GameObject* item);
    void ReleaseAll();

    void Awake() override;
    void OnDestroy() override;
};

} // namespace korvan
