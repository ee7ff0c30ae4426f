#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/FieldStruct.h"
#include "engine/render/RendererComponent.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {

class Camera;

// One level of detail: its renderers show while the object's height on
// screen (a fraction of the screen height) is at least
// `screenRelativeTransitionHeight`, and no earlier level's limit is met.
struct LOD {
    float screenRelativeTransitionHeight = 0.0f;
    std::vector<Ref<RendererComponent>> renderers;
    static constexpr auto Fields()
    {
        return std::make_tuple(std::pair{"screenRelativeTransitionHeight", &LOD::screenRelativeTransitionHeight},
                               std::pair{"renderers", &LOD::renderers});
    }
};

// Switches an object between levels of detail by its size on the main
// camera's screen: height = size × lodBias / (2 × distance × tan(fov / 2))
// for a perspective camera (size × lodBias / (2 × orthographicSize)
// orthographic), distance from the eye to the group's reference point.
// The first level whose limit the height reaches is shown and every other
// level's renderers are switched off; below the last limit nothing shows.
// Levels under QualitySettings::maximumLODLevel are skipped (the next one
// shows instead). Runs after every frame; ForceLOD pins a level.
class LODGroup : public Component {
public:
    static void RegisterFields(ComponentFields<LODGroup>& f)
    {
        f.Field("lods", &LODGroup::lods_);
        f.Field("size", &LODGroup::size);
        f.Field("localReferencePoint", &LODGroup::localReferencePoint);
    }

    // World-space size of the object (its largest extent) at scale 1.
    float size = 1.0f;
    glm::vec3 localReferencePoint{0.0f};

    const std::vector<LOD>& GetLODs() const { return lods_; }
    void SetLODs(std::vector<LOD> lods);
    int lodCount() const { return static_cast<int>(lods_.size()); }
    // Size and reference point from the bounds of every level's renderers.
    void RecalculateBounds();
    // -1 lets the camera choose again.
    void ForceLOD(int index);
    // The level shown now (-1: none, or culled).
    int currentLOD() const { return current_; }

    // The level for a screen height with the current bias rules (-1: culled).
    int LevelFor(float relativeHeight) const;
    // The object's height on a camera's screen (with the bias).
    float RelativeHeight(const Camera& camera) const;
    // Chooses and applies the level for a camera.
    void Apply(const Camera& camera);

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    void Show(int level);

    std::vector<LOD> lods_;
    int current_ = -1;
    int forced_ = -1;
    bool applied_ = false;
};

} // namespace engine
