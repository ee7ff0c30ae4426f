/*
 * Computes signed angles, maxima and random unit vectors with glm and the engine's random source.
 */
#include "core/MathTools.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/base/Random.h"
#include "engine/base/Vector.h"

namespace korvan {

namespace {
constexpr float RAD_TO_DEG = 57.29578f;
}

float MathTools::AngleSigned(const glm::vec3& from, const glm::vec3& to, const glm::vec3& axis)
{
    // The lengths of from and to scale both arguments alike and cancel, so neither needs
    // normalising. From +x to +z about +y gives atan2(-1, 0), which is -90 degrees.
    return std::atan2(glm::dot(axis, glm::cross(from, to)), glm::dot(from, to)) * RAD_TO_DEG;
}

float MathTools::AbsMax(float a, float b)
{
    return std::fabs(a) > std::fabs(b) ? a : b;
}

float MathTools::AbsMax(std::span<const float> values)
{
    if (values.empty())
        return 0.0f;
    float best = values[0];
    for (float v : values.subspan(1))
        if (v > best)
            best = v;
    return best;
}

glm::vec3 MathTools::RandomVector3()
{
    glm::vec3 v(engine::Random::Value(), engine::Random::Value(), engine::Random::Value());
    return engine::Vector::Normalize(v);
}

} // namespace korvan
