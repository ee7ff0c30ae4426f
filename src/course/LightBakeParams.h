#pragma once

#include <glm/vec3.hpp>

#include "engine/base/Color.h"

namespace korvan {

// The light baked into vertex colours: ambient from above, the side and
// below, and up to two suns (directions point towards the sun).
class LightBakeParams {
public:
    engine::Color ambientTop = engine::Color::Black();
    engine::Color ambientMid = engine::Color::Black();
    engine::Color ambientBot = engine::Color::Black();
    engine::Color lightColor = engine::Color::Black();
    engine::Color lightColor1 = engine::Color::Black();
    glm::vec3 lightDir{0.0f, 1.0f, 0.0f};
    glm::vec3 lightDir1{0.0f, 1.0f, 0.0f};

    // The renderer's ambient sky, equator and ground colours, in linear space.
    void UseCurrentAmbient();
    // A light shining along `forward` with that colour and intensity.
    void SetFromLight(const glm::vec3& forward, const engine::Color& color, float intensity);
    void SetSecondFromLight(const glm::vec3& forward, const engine::Color& color, float intensity);
    // Stores the direction towards the sun and its colour as given.
    void Set(const glm::vec3& direction, const engine::Color& color);

    // Ambient blended by the normal's height (in gamma space) plus each sun
    // by the cosine of its angle (never negative); all four channels.
    engine::Color CalcLighting(const glm::vec3& normal) const;
};

} // namespace korvan
