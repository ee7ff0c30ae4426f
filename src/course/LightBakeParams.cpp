/*
 * Collects ambient colours and up to two lights, from which CalcLighting computes the colour for a
 * surface normal.
 */
#include "course/LightBakeParams.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/scene/RenderSettings.h"

namespace korvan {

void LightBakeParams::UseCurrentAmbient()
{
    const auto& settings = engine::RenderSettings::Current();
    ambientTop = settings.ambientSkyColor.linear();
    ambientMid = settings.ambientEquatorColor.linear();
    ambientBot = settings.ambientGroundColor.linear();
}

void LightBakeParams::SetFromLight(const glm::vec3& forward, const engine::Color& color, float intensity)
{
    // Negated so that the dot product with a normal is positive on surfaces facing the light.
    lightDir = -forward;
    lightColor = color * intensity;
}

void LightBakeParams::SetSecondFromLight(const glm::vec3& forward, const engine::Color& color, float intensity)
{
    lightDir1 = -forward;
    lightColor1 = color * intensity;
}

void LightBakeParams::Set(const glm::vec3& direction, const engine::Color& color)
{
    lightDir = direction;
    lightColor = color;
}

engine::Color LightBakeParams::CalcLighting(const glm::vec3& n) const
{
    // Expects a unit normal. For n.y = 0.25 the blend is 0.75 mid + 0.25 top, for -0.25 it is 0.75
    // mid + 0.25 bottom; both sides meet at pure mid when n.y is 0.
    engine::Color ambient = n.y > 0.0f ? ambientMid * (1.0f - n.y) + ambientTop * n.y
                                       : ambientMid * (n.y + 1.0f) + ambientBot * (-n.y);
    // Converted only after blending, and before the lights are added with their colours as stored.
    ambient = ambient.gamma();
    return ambient + lightColor * std::max(0.0f, glm::dot(n, lightDir)) +
           lightColor1 * std::max(0.0f, glm::dot(n, lightDir1));
}

} // namespace korvan
