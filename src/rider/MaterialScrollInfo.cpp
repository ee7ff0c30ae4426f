/*
 * Adds up the offset even without a material, wrapping it so that it stays small: 0.9 plus 0.25
 * gives 0.15.
 */
#include "rider/MaterialScrollInfo.h"

#include <cmath>

namespace korvan {

void MaterialScrollInfo::Advance(float deltaTime)
{
    uvOffset += uvAnimationRate * deltaTime;
    uvOffset = {std::fmod(uvOffset.x, 1.0f), std::fmod(uvOffset.y, 1.0f)};
    if (mat) {
        mat->mainTextureOffset = uvOffset;
        mat->MarkModified();
    }
}

} // namespace korvan
