/*
 * Answers course queries by forwarding them to the section the player is on, with a fallback at
 * each missing link so that callers need no null checks.
 */
#include "world/CourseSteering.h"

#include "course/KorvanWorldSection.h"
#include "rider/ICourseSection.h"
#include "rider/Korvan.h"

namespace korvan {

glm::vec3 CourseForwardAt(const glm::vec3& position)
{
    const Korvan* korvan = Korvan::Instance;
    const ICourseSection* section = korvan ? korvan->currentSection() : nullptr;
    return section ? section->GetForward(position) : glm::vec3(0.0f, 0.0f, 1.0f);
}

glm::vec3 CoursePathPositionAt(const glm::vec3& position)
{
    const Korvan* korvan = Korvan::Instance;
    // The cast gives null both for no section and for one of another kind, so either case returns
    // the position unchanged.
    const auto* section = korvan ? dynamic_cast<const KorvanWorldSection*>(korvan->currentSection()) : nullptr;
    return section ? section->GetPathPosition(position) : position;
}

} // namespace korvan
