#pragma once

#include "engine/animation/AnimatorStateBehaviour.h"

namespace korvan {

// On a state of a pedestrian's animation controller: passes the state's
// entry (and exit) to the PedestrianController on the animator's object.
class PedestrianStateMachineBehavior : public engine::AnimatorStateBehaviour {
public:
    static constexpr const char* TYPE = "PedestrianStateMachineBehavior";
    static void Register();

    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;
    void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;
};

} // namespace korvan
