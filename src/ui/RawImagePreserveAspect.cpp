/*
 * Each frame compares the rectangle's shape with the image's texture rectangle and widens the
 * latter along the longer side, writing it only when it differs.
 */
#include "ui/RawImagePreserveAspect.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"

namespace korvan {

glm::vec4 RawImagePreserveAspect::UvRectFor(float ratio, const glm::vec4& current)
{
    // Written as !(ratio > 0) so that NaN is caught along with zero and negative ratios.
    if (ratio == 1.0f || !(ratio > 0.0f))
        return current;
    if (ratio < 1.0f) {
        float h = 1.0f / ratio;
        return {0.0f, 0.5f - h / 2.0f, 1.0f, h};
    }
    // A ratio of 2 gives x -0.5 and width 2, which centres the 0..1 texture range; a ratio of 0.5
    // gives y -0.5 and height 2 above.
    return {0.5f - ratio / 2.0f, 0.0f, ratio, 1.0f};
}

void RawImagePreserveAspect::Update()
{
    if (!image)
        image = gameObject()->GetComponent<engine::RawImage>();
    auto* rect = gameObject()->GetComponent<engine::RectTransform>();
    if (!image || !rect)
        return;
    glm::vec2 size = rect->rect().size();
    if (size.y <= 0.0f)
        return;
    glm::vec4 uv = UvRectFor(size.x / size.y, image->uvRect());
    if (uv != image->uvRect())
        image->SetUvRect(uv);
}

} // namespace korvan
