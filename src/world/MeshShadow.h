#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Task.h"

namespace engine {
class MeshRenderer;
class Transform;
} // namespace engine

namespace korvan {

// A flat blob shadow laid on the ground below its node by a downward ray,
// once when enabled or every updateRate seconds, and hidden when what it
// shadows (an object that can be knocked loose, above `prop`) is knocked
// off the ground.
class MeshShadow : public engine::Component {
public:
    static constexpr int GROUND_LAYER_MASK = 65792; // layers 8 and 16
    static constexpr float GROUND_OFFSET = 0.05f;
    static constexpr float RAYCAST_DISTANCE = 6.0f;
    static constexpr float RAYCAST_HEIGHT = 1.0f;

    engine::MeshRenderer* shadowRenderer = nullptr;
    engine::Ref<engine::Transform> prop;
    bool groundOnEnable = true;
    bool updateGroundAlignment = false;
    float updateRate = 0.25f;
    bool isUnshadowed = false;

    static void RegisterFields(engine::ComponentFields<MeshShadow>& f)
    {
        f.Field("prop", &MeshShadow::prop);
        f.Field("groundOnEnable", &MeshShadow::groundOnEnable);
        f.Field("updateGroundAlignment", &MeshShadow::updateGroundAlignment);
        f.Field("updateRate", &MeshShadow::updateRate);
    }

    void Ground();
    void RemoveShadow();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Task Follow();
};

} // namespace korvan
