#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/animation/AnimationCurve.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Component.h"

namespace engine {
class Camera;
class GameObject;
class Light;
class Transform;
} // namespace engine

namespace korvan {

class ItemPreviewObject;

// The pickers' racks of 3D previews: one row of item models per part,
// spawned lazily from the item preview system's pool around the row's
// position, following the picker's drag smoothly. Previews are scaled by
// their distance from the rack's centre and lit by whether the item is
// owned: owned previews stand on `unlockedLightingLayer`, locked ones on
// `lockedLightingLayer`, each with a light of its own. The rack's camera
// draws the rows into `texture`, which the picker shows behind its
// carousels.
//
// The rack stands far from everything else in the scene (the front end's
// preview place): row i hangs `rowSpacing` below row i - 1, and the camera
// frames every row.
class ItemPreviewRack : public engine::Component {
public:
    struct PartFrame {
        engine::Transform* root = nullptr;
        std::map<int32_t, ItemPreviewObject*> items;
        int32_t setLength = 0;
        int32_t index = -1;
        float velocity = 0.0f;

        std::string name() const;
        float position() const;
    };

    float itemSpacing = 1.0f;
    float itemDisplayWidth = 4.0f;
    float frameMoveSmoothTime = 0.1f;
    engine::AnimationCurve adjacentItemScaleCurve = engine::AnimationCurve::Linear(0.0f, 1.0f, 0.5f, 0.55f);
    int32_t lockedLightingLayer = 18;
    int32_t unlockedLightingLayer = 19;
    float rowSpacing = 1.5f;
    // How far above the middle of its band on the picture a row stands.
    float rowLift = 0.18f;
    int rows = 1;

    std::function<float(int part)> onPositionRequest;
    std::function<int32_t(int part, int32_t position)> onItemRequest;
    std::function<ItemPreviewObject*(int part, int32_t position)> onObjectRequest;
    std::function<bool(int part, int32_t position)> onUnlockedRequest;
    std::vector<PartFrame> frames;

    // The rack's display: its camera, its picture and its two lights.
    engine::Camera* cam = nullptr;
    engine::RenderTextureRef texture;
    engine::Light* lockedLight = nullptr;
    engine::Light* unlockedLight = nullptr;

    // A rack object at `place` with a camera drawing `rows` rows into a
    // picture of `pixels` (its width over height sets the visible width).
    static ItemPreviewRack* Create(const std::string& name, const glm::vec3& place, int rows, glm::ivec2 pixels);
    // A new size of the picture: the camera frames every row again and the
    // visible width follows the picture's width over its height.
    void Fit(glm::ivec2 pixels);

    void Initialize(std::function<float(int)> onPartSetPositionRequest,
                    std::function<int32_t(int, int32_t)> onPartSetItemIndexRequest,
                    std::function<bool(int, int32_t)> onPartIndexUnlockedRequest,
                    const std::vector<std::string>& partNames);
    int itemShowHalfCount() const;
    void SetFramePosition(int part, int32_t index);
    void SetFrameActive(int part, bool on);
    void UpdateState(const std::vector<int32_t>& partSetLengths);
    void UpdateItemState(int part, int32_t setLength);
    void UpdateItemLockedState(int part, int32_t index);
    void CheckItemSpawns(int part, int32_t index);
    // One frame's movement over that much game time.
    void Step(float deltaTime);

    // Drops the callbacks and stops the rack (its owner is going).
    void Detach();

    void Update() override;
    void OnDestroy() override;

private:
    void Place(PartFrame& frame, int32_t position, ItemPreviewObject& preview) const;
};

} // namespace korvan
