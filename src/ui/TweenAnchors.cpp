/*
 * Blends the minimum and maximum anchor corners separately by the same value. OnInit finds the
 * rectangle and, when a rigid body is present, overrides the configured update type.
 */
#include "ui/TweenAnchors.h"

#include <algorithm>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace korvan {

void TweenAnchors::OnInit()
{
    target_ = GetComponent<engine::RectTransform>();
    if (GetComponent<engine::Rigidbody>())
        updateType = UpdateType::PhysicsStep;
}

void TweenAnchors::Apply(float value)
{
    if (engine::RectTransform* rect = target_.Get())
        rect->SetAnchors(fromMin + (toMin - fromMin) * value, fromMax + (toMax - fromMax) * value);
}

} // namespace korvan
