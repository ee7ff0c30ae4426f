#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {
class GameObject;
class Transform;
} // namespace engine

namespace korvan {

// Keeps at most LIMIT copies of a prop within HIGH_QUALITY_DISTANCE ahead
// of the rider showing their detailed body ("Body/Mesh"); the rest show the
// cheap one ("Body/LOD"). When the limit is full the farthest shown copy
// gives its place to a nearer one, one swap a frame. The counters are shared
// by every copy.
class InstanceLimit : public engine::Component {
public:
    static constexpr int LIMIT = 10;
    static constexpr float HIGH_QUALITY_DISTANCE = 100.0f;

    static int count;
    static InstanceLimit* furthestShown;
    static InstanceLimit* closestNonShown;

    bool shown = false;
    engine::Transform* target = nullptr;
    engine::GameObject* mesh = nullptr;
    engine::GameObject* lod = nullptr;

    static void RegisterFields(engine::ComponentFields<InstanceLimit>& f) { (void)f; }
    static void ResetStatics();

    void HighQuality();
    void LowQuality();
    bool isHighQuality() const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;
};

} // namespace korvan
