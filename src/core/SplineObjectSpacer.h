#pragma once

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class GameObject;
class Spline;
} // namespace engine

namespace korvan {

// Copies of a template object spaced along a spline, from `offset` over
// `length` (parameters or distances), shifted, varied and turned. The
// copies are laid out when the scene is made and stored with it, so in
// play the spacer only stops its spline watching its object and switches
// itself off.
class SplineObjectSpacer : public engine::Component {
public:
    enum class OffsetType : int32_t { Normal = 1, Distance = 2 };

    engine::Ref<engine::Spline> spline;
    OffsetType offsetType = OffsetType::Normal;
    OffsetType _offsetType = OffsetType::Normal;
    float offset = 0.0f;
    float _offset = 0.0f;
    float length = 1.0f;
    float _length = 1.0f;
    glm::vec3 worldOffset{0.0f};
    glm::vec3 _worldOffset{0.0f};
    glm::vec3 splineOffset{0.0f};
    glm::vec3 _splineOffset{0.0f};
    glm::vec3 variance{0.0f};
    glm::vec3 _variance{0.0f};
    glm::vec3 rotation{0.0f};
    glm::vec3 _rotation{0.0f};
    bool reverse = false;
    bool _reverse = false;
    bool useWorldUp = false;
    bool _useWorldUp = false;
    // The object the copies were made from.
    engine::Ref<engine::GameObject> copyTemplate;
    int _childCount = -1;

    static void RegisterFields(engine::ComponentFields<SplineObjectSpacer>& f)
    {
        f.Field("spline", &SplineObjectSpacer::spline);
        f.Field("offsetType", &SplineObjectSpacer::offsetType);
        f.Field("offset", &SplineObjectSpacer::offset);
        f.Field("length", &SplineObjectSpacer::length);
        f.Field("worldOffset", &SplineObjectSpacer::worldOffset);
        f.Field("splineOffset", &SplineObjectSpacer::splineOffset);
        f.Field("variance", &SplineObjectSpacer::variance);
        f.Field("rotation", &SplineObjectSpacer::rotation);
        f.Field("reverse", &SplineObjectSpacer::reverse);
        f.Field("useWorldUp", &SplineObjectSpacer::useWorldUp);
        f.Field("copyTemplate", &SplineObjectSpacer::copyTemplate);
    }

    // `offset` and `length` as distances along the spline (a Normal value
    // through the spline's distance at that parameter; 0 without a
    // spline). An unknown offset type throws std::invalid_argument.
    float GetOffsetDistance() const;
    float GetLengthDistance() const;
    void Submit();
    void Reposition() { Submit(); }
    bool isDirty() const;

    void Awake() override;

private:
    float ToDistance(float value) const;
};

} // namespace korvan
