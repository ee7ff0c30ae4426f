/*
 * Answers questions about a course section by testing whether it is a KorvanWorldSection, which
 * knows its own direction, progress and speeds. Any other section gets a plain answer from its end
 * point or a fixed default, so callers need not know the type.
 */
#include "flow/CourseSectionQuery.h"

#include "course/KorvanWorldSection.h"
#include "engine/scene/Transform.h"

namespace korvan {

glm::vec3 CourseSectionQuery::Forward(const WorldSection& section, const glm::vec3& position)
{
    if (auto* k = dynamic_cast<const KorvanWorldSection*>(&section))
        return k->GetForward(position);
    // The end point's direction serves for the whole section here, whatever the position; without
    // an end point it is +z.
    if (engine::Transform* end = section.GetEndPoint())
        return end->forward();
    return {0.0f, 0.0f, 1.0f};
}

float CourseSectionQuery::Progress(const WorldSection& section, const glm::vec3& position)
{
    if (auto* k = dynamic_cast<const KorvanWorldSection*>(&section))
        return k->SectionProgress(position);
    return 0.0f;
}

WorldSection* CourseSectionQuery::Next(const WorldSection& section)
{
    return section.next.Get();
}

glm::vec3 CourseSectionQuery::EndPoint(const WorldSection& section)
{
    engine::Transform* end = section.GetEndPoint();
    // A section without an end point is treated as ending at its own origin.
    return end ? end->position() : section.transform()->position();
}

CourseSectionQuery::Speeds CourseSectionQuery::SpeedOverride(const WorldSection& section)
{
    // Starts with present false, which callers must check before using the zero speeds.
    Speeds s;
    if (auto* k = dynamic_cast<const KorvanWorldSection*>(&section)) {
        if (auto o = k->configOverride()) {
            s.present = true;
            s.groundSpeed = o->groundSpeed;
            s.maxOverSpeed = o->maxOverSpeed;
            s.overspeedSlope = o->overspeedSlope;
        }
    }
    return s;
}

} // namespace korvan
