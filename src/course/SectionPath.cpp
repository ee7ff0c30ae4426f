/*
 * Caches the spline found on the same object; GetPath searches again while none is held.
 */
#include "course/SectionPath.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Spline.h"

namespace korvan {

void SectionPath::Awake()
{
    path = GetComponent<engine::Spline>();
}

engine::Spline* SectionPath::GetPath()
{
    if (!path)
        path = GetComponent<engine::Spline>();
    return path.Get();
}

} // namespace korvan
