/*
 * Finds the spline one level up from a handle in the transform hierarchy and names the handle's
 * object after the node it edits.
 */
#include "core/ZindleBezierSplineHandle.h"

#include "core/ZindleBezierSpline.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

ZindleBezierSpline* ZindleBezierSplineHandle::GetSpline() const
{
    engine::Transform* parent = transform()->parent();
    return parent ? parent->gameObject()->GetComponent<ZindleBezierSpline>() : nullptr;
}

std::string ZindleBezierSplineHandle::NameFor(int index)
{
    // Integer division pairs the handles: 4 and 5 both give "SplineNode[2]", and the default -1
    // truncates to 0.
    return "SplineNode[" + std::to_string(index / 2) + "]";
}

void ZindleBezierSplineHandle::RefreshName()
{
    gameObject()->SetName(NameFor(index));
}

} // namespace korvan

namespace korvan {
namespace {
const bool registeredByName =
    (engine::ComponentRegistry::Register<ZindleBezierSplineHandle>("ZindleBezierSplineHandle"), true);
}
} // namespace korvan
