/*
 * Overwrites the local x or y of a node with smooth noise on each Update, leaving z and any
 * switched-off axis as they were.
 */
#include "rider/CameraNoise.h"

#include "engine/base/Mathf.h"
#include "engine/base/Time.h"
#include "engine/scene/Transform.h"

namespace korvan {

void CameraNoise::Awake()
{
    if (!xForm)
        xForm = transform();
}

void CameraNoise::Update()
{
    if (!xForm)
        return;
    const float t = engine::Time::GameTime() * timeScale;
    const float y = engine::Mathf::Lerp(-heightScale, heightScale, engine::Mathf::PerlinNoise(t, t));
    // The shift of 10 samples another stretch of noise, so the two axes don't move in step.
    const float x = engine::Mathf::Lerp(-widthScale, widthScale, engine::Mathf::PerlinNoise(t + 10.0f, t + 10.0f));
    glm::vec3 p = xForm->localPosition();
    if (horizontalNoise)
        p.x = x;
    if (verticalNoise)
        p.y = y;
    xForm->SetLocalPosition(p);
}

} // namespace korvan
