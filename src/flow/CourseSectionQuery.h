#pragma once

#include <glm/vec3.hpp>

namespace korvan {

class WorldSection;

// What the rider side asks of a built course section, answered from the
// course's own section types (kept apart from the rider's section types).
struct CourseSectionQuery {
    struct Speeds {
        bool present = false;
        float groundSpeed = 0.0f;
        float maxOverSpeed = 0.0f;
        float overspeedSlope = 0.0f;
    };

    static glm::vec3 Forward(const WorldSection& section, const glm::vec3& position);
    static float Progress(const WorldSection& section, const glm::vec3& position);
    static WorldSection* Next(const WorldSection& section);
    static glm::vec3 EndPoint(const WorldSection& section);
    static Speeds SpeedOverride(const WorldSection& section);
};

} // namespace korvan
