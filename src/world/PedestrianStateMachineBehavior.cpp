/*
 * Carries animation state changes from the animator to the pedestrian's own logic. On entry or
 * exit it looks up the PedestrianController on the animator's object and hands the event on; an
 * object without one is ignored. The lookup is made per event, so the behaviour holds no
 * pedestrian of its own.
 */
#include "world/PedestrianStateMachineBehavior.h"

#include "engine/animation/Animator.h"
#include "engine/scene/GameObject.h"
#include "world/PedestrianController.h"

namespace korvan {

void PedestrianStateMachineBehavior::Register() { engine::AnimatorStateBehaviour::Register<PedestrianStateMachineBehavior>(TYPE); }

void PedestrianStateMachineBehavior::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state,
                                                  int layerIndex)
{
    if (auto* p = animator.gameObject()->GetComponent<PedestrianController>())
        p->OnAnimationStateEnter(state, layerIndex);
}

void PedestrianStateMachineBehavior::OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state,
                                                 int layerIndex)
{
    if (auto* p = animator.gameObject()->GetComponent<PedestrianController>())
        p->OnAnimationStateExit(state, layerIndex);
}

namespace {
// The comma expression runs the registration during static initialisation.
const bool registered = (PedestrianStateMachineBehavior::Register(), true);
}

} // namespace korvan
