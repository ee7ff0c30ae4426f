/*
 * Looks up the shot's board and rider once, on waking, among its own object's children.
 */
#include "core/flow/IntroShot.h"

#include "core/flow/IntroBoard.h"
#include "core/flow/IntroRider.h"
#include "engine/scene/GameObject.h"

namespace korvan {

void IntroShot::Awake()
{
    board = gameObject()->GetComponentInChildren<IntroBoard>(true);
    rider = gameObject()->GetComponentInChildren<IntroRider>(true);
}

} // namespace korvan
