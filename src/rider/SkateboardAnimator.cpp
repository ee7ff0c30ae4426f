/*
 * Tilts the board model from the player's lean on every update. The angles are worked out from
 * base angles taken in Awake, not from the current pose, so the tilt does not build up from frame
 * to frame.
 */
#include "rider/SkateboardAnimator.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/Korvan.h"
#include "rider/SkateController.h"

namespace korvan {

namespace {

// The clamp keeps a curve value above 1 from turning a part past its maximum angle.
float Lerp(float a, float b, float t)
{
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return a + (b - a) * t;
}

} // namespace

void SkateboardAnimator::Awake()
{
    TakeBase();
}

// Call it again after replacing a node, while the model is untilted; otherwise the present tilt
// becomes the new base.
void SkateboardAnimator::TakeBase()
{
    if (boardTransform)
        boardRotationBase = boardTransform->localEulerAngles();
    if (frontTruckTransform)
        frontTruckRotationBase = frontTruckTransform->localEulerAngles();
    if (rearTruckTransform)
        rearTruckRotationBase = rearTruckTransform->localEulerAngles();
}

void SkateboardAnimator::UpdateBoardAngle(float leanFactor)
{
    if (!boardTransform)
        return;
    // The curve sees only the size of the lean; the sign follows. With base 0, maximum 30 and a
    // linear curve, a lean of -0.5 gives -15.
    float z = Lerp(boardRotationBase.z, maxBoardAngle, boardCurve.Evaluate(std::fabs(leanFactor)));
    if (leanFactor < 0.0f)
        z = -z;
    boardTransform->SetLocalEulerAngles({boardRotationBase.x, boardRotationBase.y, z});
}

void SkateboardAnimator::UpdateTruckAngle(float leanFactor)
{
    // At lean 0.5 with the defaults, the front truck turns by -10 degrees and the rear by +10.
    const float a = leanFactor < 0.0f ? -maxTruckAngle : maxTruckAngle;
    const float c = truckCurve.Evaluate(std::fabs(leanFactor));
    if (frontTruckTransform)
        frontTruckTransform->SetLocalEulerAngles({frontTruckRotationBase.x,
                                                  Lerp(frontTruckRotationBase.y, frontTruckRotationBase.y - a, c),
                                                  frontTruckRotationBase.z});
    if (rearTruckTransform)
        rearTruckTransform->SetLocalEulerAngles({rearTruckRotationBase.x,
                                                 Lerp(rearTruckRotationBase.y, rearTruckRotationBase.y + a, c),
                                                 rearTruckRotationBase.z});
}

void SkateboardAnimator::Update()
{
    const SkateController* c = Korvan::Instance ? Korvan::Instance->movement() : nullptr;
    // Without a rider the lean is 0.
    const float lean = c ? c->leanFactor() : 0.0f;
    UpdateBoardAngle(lean);
    UpdateTruckAngle(lean);
}

} // namespace korvan
