/*
 * Looks up the shot's board and rider on waking, so both must already sit below it.
 */
#include "flow/IntroShot.h"

#include "flow/IntroBoard.h"
#include "flow/IntroRider.h"
#include "engine/scene/GameObject.h"

namespace korvan {

void IntroShot::Awake()
{
    board = gameObject()->GetComponentInChildren<IntroBoard>(true);
    rider = gameObject()->GetComponentInChildren<IntroRider>(true);
}

} // namespace korvan
