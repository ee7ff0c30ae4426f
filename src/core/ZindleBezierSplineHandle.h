#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

class ZindleBezierSpline;

// An editing handle of a Bezier spline's node, a child of the spline's
// object: two handles (the node and its control point) share one node
// number, so handle `index` names the object "SplineNode[index / 2]".
class ZindleBezierSplineHandle : public engine::Component {
public:
    int index = -1;
    float forwardHandleLength = 0.0f;
    float backwardHandleLength = 0.0f;

    static void RegisterFields(engine::ComponentFields<ZindleBezierSplineHandle>& f)
    {
        f.Field("index", &ZindleBezierSplineHandle::index);
        f.Field("forwardHandleLength", &ZindleBezierSplineHandle::forwardHandleLength);
        f.Field("backwardHandleLength", &ZindleBezierSplineHandle::backwardHandleLength);
    }

    // The spline on the handle's parent object, or null.
    ZindleBezierSpline* GetSpline() const;
    void RefreshName();
    static std::string NameFor(int index);
};

} // namespace korvan
