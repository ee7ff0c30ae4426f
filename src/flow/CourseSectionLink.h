#pragma once

#include <memory>
#include <unordered_map>

#include "rider/IWorldSection.h"

namespace korvan {

class WorldSection;
struct MovementOverrideConfigData;

// A built course section as the rider sees it. One link per section object
// of the game scene, made on first use and kept while the scene lives (the
// course builder pools its sections, so their objects outlive a pass).
class CourseSectionLink : public IWorldSection {
public:
    explicit CourseSectionLink(WorldSection& section);
    ~CourseSectionLink() override;

    // The link of a section (nullptr for none).
    static CourseSectionLink* For(WorldSection* section);
    // Forgets every link (the game scene is going).
    static void Clear();

    WorldSection& section() const { return *section_; }

    glm::vec3 GetForward(const glm::vec3& position) const override;
    const MovementOverrideConfigData* configOverride() const override;
    float SectionProgress(const glm::vec3& position) const override;
    IWorldSection* nextSection() const override;
    glm::vec3 endPoint() const override;

private:
    WorldSection* section_;
    mutable std::unique_ptr<MovementOverrideConfigData> speeds_;
    static std::unordered_map<WorldSection*, std::unique_ptr<CourseSectionLink>> links_;
};

} // namespace korvan
