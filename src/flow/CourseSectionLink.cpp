/*
 * Adapts course sections to the interface the rider uses, handing each question to
 * CourseSectionQuery. Links are found through For, which keeps one per section in a static map
 * that owns them, so asking twice gives the same pointer until Clear.
 */
#include "flow/CourseSectionLink.h"

#include "flow/CourseSectionQuery.h"
#include "course/MovementOverrideConfigData.h"

namespace korvan {

std::unordered_map<WorldSection*, std::unique_ptr<CourseSectionLink>> CourseSectionLink::links_;

CourseSectionLink::CourseSectionLink(WorldSection& section) : section_(&section) {}
CourseSectionLink::~CourseSectionLink() = default;

CourseSectionLink* CourseSectionLink::For(WorldSection* section)
{
    if (!section)
        return nullptr;
    // Indexing adds an empty entry for a section not seen before, which is filled just below.
    auto& link = links_[section];
    if (!link)
        link = std::make_unique<CourseSectionLink>(*section);
    return link.get();
}

void CourseSectionLink::Clear()
{
    // Destroys the links, so pointers handed out by For or nextSection must not be used
    // afterwards.
    links_.clear();
}

glm::vec3 CourseSectionLink::GetForward(const glm::vec3& position) const
{
    return CourseSectionQuery::Forward(*section_, position);
}

const MovementOverrideConfigData* CourseSectionLink::configOverride() const
{
    // Read each time: a pooled section may be regenerated from another template's data.
    const CourseSectionQuery::Speeds s = CourseSectionQuery::SpeedOverride(*section_);
    if (!s.present)
        return nullptr;
    // Made once and then reused: a later call overwrites the values behind the pointer returned
    // earlier.
    if (!speeds_)
        speeds_ = std::make_unique<MovementOverrideConfigData>();
    speeds_->groundSpeed = s.groundSpeed;
    speeds_->maxOverSpeed = s.maxOverSpeed;
    speeds_->overspeedSlope = s.overspeedSlope;
    return speeds_.get();
}

float CourseSectionLink::SectionProgress(const glm::vec3& position) const
{
    return CourseSectionQuery::Progress(*section_, position);
}

IWorldSection* CourseSectionLink::nextSection() const
{
    // The last section has no next one, and For turns that null into a null link.
    return For(CourseSectionQuery::Next(*section_));
}

glm::vec3 CourseSectionLink::endPoint() const
{
    return CourseSectionQuery::EndPoint(*section_);
}

} // namespace korvan
