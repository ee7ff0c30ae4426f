/*
 * Holds a spacer's settings beside the copies last submitted, and converts its offset and length
 * to spline distances. Awake is the one engine hook overridden here, and it ends by disabling the
 * component. Submit records the settings and the child count, and isDirty tells whether the
 * present state still matches that record.
 */
#include "core/SplineObjectSpacer.h"

#include <stdexcept>
#include <string>

#include "engine/base/Vector.h"
#include "engine/scene/Spline.h"
#include "engine/scene/Transform.h"

namespace korvan {

void SplineObjectSpacer::Awake()
{
    // The copies are stored with the scene: nothing to redo in play.
    if (engine::Spline* s = spline.Get())
        if (s->checkTransformChanges())
            s->SetCheckTransformChanges(false);
    SetEnabled(false);
}

// The throw sits after the switch because a number read into offsetType can lie outside both
// enumerators.
float SplineObjectSpacer::ToDistance(float value) const
{
    switch (offsetType) {
    case OffsetType::Distance:
        return value;
    case OffsetType::Normal: {
        const engine::Spline* s = spline.Get();
        return s ? s->TFToDistance(value) : 0.0f;
    }
    }
    throw std::invalid_argument("Unknown offset type " + std::to_string(static_cast<int32_t>(offsetType)));
}

float SplineObjectSpacer::GetOffsetDistance() const { return ToDistance(offset); }

float SplineObjectSpacer::GetLengthDistance() const { return ToDistance(length); }

void SplineObjectSpacer::Submit()
{
    _offsetType = offsetType;
    _offset = offset;
    _length = length;
    _worldOffset = worldOffset;
    _splineOffset = splineOffset;
    _variance = variance;
    _rotation = rotation;
    _reverse = reverse;
    _useWorldUp = useWorldUp;
    // Adding or deleting a child makes the record stale. The initial -1 matches no real count, so
    // a spacer that was never submitted is dirty.
    _childCount = static_cast<int>(transform()->childCount());
}

bool SplineObjectSpacer::isDirty() const
{
    using engine::Vector;
    // Vectors are compared with a tolerance, offset and length exactly.
    return offsetType != _offsetType || offset != _offset || length != _length ||
           !Vector::Approximately(worldOffset, _worldOffset) || !Vector::Approximately(splineOffset, _splineOffset) ||
           !Vector::Approximately(variance, _variance) || !Vector::Approximately(rotation, _rotation) ||
           reverse != _reverse || useWorldUp != _useWorldUp ||
           static_cast<int>(transform()->childCount()) != _childCount;
}

} // namespace korvan

namespace korvan {
namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<SplineObjectSpacer>("SplineObjectSpacer"), true);
}
} // namespace korvan
