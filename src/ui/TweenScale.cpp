/*
 * Writes the unclamped blend of the two scales straight to the transform.
 */
#include "ui/TweenScale.h"

#include "engine/scene/Transform.h"

namespace korvan {

void TweenScale::Apply(float value)
{
    transform()->SetLocalScale(from + (to - from) * value);
}

} // namespace korvan
