/*
 * Turns state changes in the rider's animator into start and end calls on the TrickController
 * found among the animator's parents. The constructor reads one state's settings from JSON, and
 * OnStateEnter and OnStateExit act on those flags. Both do nothing when no controller is found.
 * Each end call is guarded by isPerforming, so a state does not end a different trick.
 */
#include "rider/TrickState.h"

#include "engine/animation/Animator.h"
#include "rider/TrickController.h"

namespace korvan {

// Absent keys take the defaults given here, while a value that cannot be converted, such as text
// for trickId, makes the JSON library throw.
TrickState::TrickState(const nlohmann::ordered_json& settings)
{
    stateName = settings.value("stateName", std::string());
    trickId = static_cast<KorvanTrick>(settings.value("trickId", 0));
    if (auto it = settings.find("groupNames"); it != settings.end())
        groupNames = it->get<std::vector<std::string>>();
    isOneshot = settings.value("isOneshot", false);
    clearTrickTrigger = settings.value("clearTrickTrigger", false);
    setTrickOnEnter = settings.value("setTrickOnEnter", false);
    clearTrickOnExit = settings.value("clearTrickOnExit", false);
    clearTrickOnEnter = settings.value("clearTrickOnEnter", false);
}

void TrickState::RegisterType()
{
    if (!engine::AnimatorStateBehaviour::IsRegistered(TYPE_NAME))
        engine::AnimatorStateBehaviour::Register<TrickState>(TYPE_NAME);
}

namespace {

// Known before any animator takes a controller that names it.
const bool registeredByName = (TrickState::RegisterType(), true);

} // namespace

TrickController* TrickState::Find(engine::Animator& animator)
{
    return animator.GetComponentInParent<TrickController>(true);
}

bool TrickState::InGroup(const engine::AnimatorStateInfo& info) const
{
    for (const std::string& name : groupNames)
        if (info.IsName(name))
            return true;
    return false;
}

void TrickState::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&, int)
{
    TrickController* tricks = Find(animator);
    if (!tricks)
        return;
    // The start comes before the end check, so a state with both enter flags can end the trick it
    // has just started.
    if (setTrickOnEnter)
        tricks->OnTrickAnimationStart(trickId);
    if (clearTrickOnEnter && tricks->isPerforming(trickId))
        tricks->OnTrickAnimationEnd(trickId);
    if (clearTrickTrigger)
        animator.SetInteger(TrickController::TRICK_TRIGGER, 0);
}

void TrickState::OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&, int layerIndex)
{
    TrickController* tricks = Find(animator);
    if (!tricks)
        return;
    // While a transition runs the state it leads to counts as where the
    // animation is going.
    const bool stays = InGroup(animator.GetCurrentStateInfo(layerIndex))
        || (animator.IsInTransition(layerIndex) && InGroup(animator.GetNextStateInfo(layerIndex)));
    // With groupNames A and B, going from A to B keeps the trick and going on to C ends it.
    // clearTrickOnExit ends it in either case, and an empty group never counts as staying.
    if ((!stays || clearTrickOnExit) && tricks->isPerforming(trickId))
        tricks->OnTrickAnimationEnd(trickId);
}

} // namespace korvan
