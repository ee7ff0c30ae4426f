#pragma once

#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class Spline;
class Transform;
} // namespace engine

namespace korvan {

// Puts its object on a spline: at a parameter (Normal) or a distance along
// it (Distance), optionally turned along the path, counted from the far end
// when `inverse`. It keeps the placement stored with its template until one
// of its settings changes during play, and is placed again once then.
class SplineObject : public engine::Component {
public:
    enum class OffsetType : int32_t { Normal = 1, Distance = 2 };

    float offset = 0.0f;
    float _offset = 0.0f;
    OffsetType offsetType = OffsetType::Distance;
    OffsetType _offsetType = OffsetType::Distance;
    bool alignToPath = true;
    bool _alignToPath = true;
    bool inverse = false;
    bool _inverse = false;
    bool useWorldUp = false;
    bool _useWorldUp = false;
    engine::Ref<engine::Spline> path;
    engine::Transform* xForm = nullptr;

    static void RegisterFields(engine::ComponentFields<SplineObject>& f)
    {
        f.Field("offset", &SplineObject::offset);
        f.Field("offsetType", &SplineObject::offsetType);
        f.Field("alignToPath", &SplineObject::alignToPath);
        f.Field("inverse", &SplineObject::inverse);
        f.Field("useWorldUp", &SplineObject::useWorldUp);
        f.Field("path", &SplineObject::path);
    }

    // The path parameter (0..1) of the object's place; 0 for an unknown
    // offset type or a Distance placement without a path.
    float GetTF() const;
    void Reposition();
    void Submit();
    bool isDirty() const;

    void Awake() override;
    void Update() override;
};

} // namespace korvan
