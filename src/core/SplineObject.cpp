/*
 * Puts an object on a spline and lets Update move it again once a setting differs from the last
 * applied copy. Submit takes that copy and isDirty compares with it. Reposition takes a new copy,
 * then writes the transform, using the one spline parameter from GetTF for both rotation and
 * position.
 */
#include "core/SplineObject.h"

#include "engine/scene/Spline.h"
#include "engine/scene/Transform.h"

namespace korvan {

void SplineObject::Awake()
{
    // With the copy taken here nothing counts as changed, so Update leaves the stored placement
    // alone.
    Submit();
    xForm = transform();
}

void SplineObject::Update()
{
    if (path.Get() && isDirty())
        Reposition();
}

float SplineObject::GetTF() const
{
    switch (offsetType) {
    case OffsetType::Distance: {
        const engine::Spline* spline = path.Get();
        if (!spline)
            return 0.0f;
        // With inverse, offset 10 on a spline of length 40 means distance 30.
        return spline->DistanceToTF(inverse ? spline->length() - offset : offset);
    }
    case OffsetType::Normal:
        return inverse ? 1.0f - offset : offset;
    }
    return 0.0f;
}

void SplineObject::Submit()
{
    _offset = offset;
    _offsetType = offsetType;
    _alignToPath = alignToPath;
    _inverse = inverse;
    _useWorldUp = useWorldUp;
}

bool SplineObject::isDirty() const
{
    return offset != _offset || offsetType != _offsetType || inverse != _inverse || useWorldUp != _useWorldUp ||
           alignToPath != _alignToPath;
}

void SplineObject::Reposition()
{
    Submit();
    engine::Spline* spline = path.Get();
    if (!spline)
        return;
    if (!xForm)
        xForm = transform();
    const float tf = GetTF();
    if (alignToPath) {
        glm::quat r = spline->Orientation(tf, inverse) * spline->transform()->rotation();
        if (useWorldUp) {
            // Upright: only the turn about the world's up is kept (made a
            // unit rotation again, or the object would be scaled).
            r.x = 0.0f;
            r.z = 0.0f;
            const float n = glm::length(r);
            // After a half turn about a horizontal axis y and w are both 0; the identity then
            // avoids a division by zero.
            r = n > 0.0f ? r / n : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        }
        xForm->SetRotation(r);
    }
    xForm->SetPosition(spline->ToWorld(spline->Interpolate(tf)));
}

} // namespace korvan

namespace korvan {
namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<SplineObject>("SplineObject"), true);
}
} // namespace korvan
