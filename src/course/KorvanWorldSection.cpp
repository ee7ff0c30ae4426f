/*
 * Works out where a point lies on a course piece and which way travel runs there. Position and
 * forward come from the guiding spline when it is usable, otherwise from the straight line between
 * the entry and exit markers. Setup must run first, since it finds the spline's holder and sets
 * the direction that the other methods read.
 */
#include "course/KorvanWorldSection.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "course/SectionPath.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Spline.h"
#include "engine/scene/Transform.h"

namespace korvan {

void KorvanWorldSection::RegisterFields(engine::ComponentFields<KorvanWorldSection>& f)
{
    f.Field("hasSpeedOverride", &KorvanWorldSection::hasSpeedOverride);
    f.Field("groundSpeed", &KorvanWorldSection::groundSpeed);
    f.Field("maxOverSpeed", &KorvanWorldSection::maxOverSpeed);
    f.Field("overspeedSlope", &KorvanWorldSection::overspeedSlope);
}

std::optional<MovementOverrideConfigData> KorvanWorldSection::configOverride() const
{
    if (!hasSpeedOverride)
        return std::nullopt;
    return MovementOverrideConfigData{groundSpeed, maxOverSpeed, overspeedSlope};
}

void KorvanWorldSection::Setup()
{
    WorldSection::Setup();
    // Only a direct child is accepted; otherwise sectionPath keeps its former value.
    if (engine::Transform* child = transform()->Find("SectionPath"); child && child->parent() == transform())
        sectionPath = child->gameObject()->GetComponent<SectionPath>();
    engine::Transform* entry = GetStartPoint();
    engine::Transform* exit = GetEndPoint();
    if (entry && exit) {
        const glm::vec3 d = exit->position() - entry->position();
        const float len = glm::length(d);
        // Markers at the same spot leave the direction as it was, since dividing by a zero length
        // would fill it with NaN.
        if (len > 0.0f)
            sectionDirection = d / len;
    }
}

engine::Spline* KorvanWorldSection::Path() const
{
    if (!sectionPath)
        return nullptr;
    engine::Spline* spline = sectionPath->GetPath();
    // A spline that is not yet initialized counts as absent, so callers fall back to the straight
    // line.
    return spline && spline->isInitialized() ? spline : nullptr;
}

float KorvanWorldSection::SectionProgress(const glm::vec3& p) const
{
    engine::Transform* entry = GetStartPoint();
    if (!entry || sectionLength <= 0.0f)
        return 0.0f;
    // Projects p onto the direction of travel, so sideways distance does not count. With the entry
    // at z = 10, direction +z and length 40, z = 30 gives 20 / 40 = 0.5, while z = 0 gives -0.25,
    // raised to 0.
    return std::max(0.0f, glm::dot(p - entry->position(), sectionDirection) / sectionLength);
}

glm::vec3 KorvanWorldSection::GetPathPosition(const glm::vec3& p) const
{
    if (engine::Spline* spline = Path()) {
        const float tf = spline->GetNearestPointTFWorld(p);
        return spline->InterpolateWorld(tf);
    }
    engine::Transform* entry = GetStartPoint();
    engine::Transform* exit = GetEndPoint();
    if (!entry || !exit)
        return p;
    // Progress can pass 1 beyond the exit; the clamp holds the point at the marker.
    const float t = std::clamp(SectionProgress(p), 0.0f, 1.0f);
    return entry->position() + (exit->position() - entry->position()) * t;
}

glm::vec3 KorvanWorldSection::GetForward(const glm::vec3& p) const
{
    if (engine::Spline* spline = Path()) {
        const float tf = spline->GetNearestPointTFWorld(p);
        const glm::vec3 forward = spline->OrientationWorld(tf) * glm::vec3(0.0f, 0.0f, 1.0f);
        // The spline's orientation ignores the direction of travel, so it is flipped here;
        // sectionDirection already runs from entry to exit.
        return reversed ? -forward : forward;
    }
    return sectionDirection;
}

} // namespace korvan
