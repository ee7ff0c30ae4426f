#pragma once

#include <optional>

#include <glm/vec3.hpp>

#include "course/MovementOverrideConfigData.h"
#include "course/WorldSection.h"
#include "engine/scene/Ref.h"

namespace engine {
class Spline;
}

namespace korvan {

class SectionPath;

// The game's course piece: an optional guiding spline (the child
// "SectionPath"), the direction of travel, the rider's progress along it
// and an optional speed override that the board controller eases towards.
//
// Progress and direction follow the direction of travel: a section placed
// reversed measures from its "EndPoint" to its "StartPoint", so progress
// still runs from 0 to 1 as the rider advances and the forward points ahead.
class KorvanWorldSection : public WorldSection {
public:
    engine::Ref<SectionPath> sectionPath;
    glm::vec3 sectionDirection{0.0f, 0.0f, 1.0f};
    // The speed override set on the template.
    bool hasSpeedOverride = false;
    float groundSpeed = 17.5f;
    float maxOverSpeed = 35.0f;
    float overspeedSlope = 5.0f;

    static void RegisterFields(engine::ComponentFields<KorvanWorldSection>& f);

    std::optional<MovementOverrideConfigData> configOverride() const;
    bool hasCustomPath() const { return static_cast<bool>(sectionPath); }

    void Setup() override;
    // 0 at the entry marker, 1 at the exit, never below 0, above 1 past the end.
    float SectionProgress(const glm::vec3& p) const;
    glm::vec3 GetPathPosition(const glm::vec3& p) const;
    glm::vec3 GetForward(const glm::vec3& p) const;

private:
    engine::Spline* Path() const;
};

} // namespace korvan
