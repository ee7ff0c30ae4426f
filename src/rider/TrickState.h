#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/animation/AnimatorStateBehaviour.h"
#include "rider/KorvanTrick.h"

namespace korvan {

class TrickController;

// Behaviour on the trick states of the rider's animation controller: it
// tells the trick component when a trick animation really starts and ends.
// Settings in the controller asset:
//   {"type": "TrickState", "trickId": 10, "groupNames": ["Kickflip_In"],
//    "setTrickOnEnter": true, "clearTrickTrigger": true, ...}
// A trick made of several states lasts while the animation stays among the
// states named in groupNames.
class TrickState : public engine::AnimatorStateBehaviour {
public:
    static constexpr const char* TYPE_NAME = "TrickState";

    std::string stateName;
    KorvanTrick trickId = KorvanTrick::None;
    std::vector<std::string> groupNames;
    bool isOneshot = false;
    bool clearTrickTrigger = false;
    bool setTrickOnEnter = false;
    bool clearTrickOnExit = false;
    bool clearTrickOnEnter = false;

    TrickState() = default;
    explicit TrickState(const nlohmann::ordered_json& settings);

    // Makes the behaviour known to controller assets (once is enough).
    static void RegisterType();

    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;
    void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;

private:
    static TrickController* Find(engine::Animator& animator);
    bool InGroup(const engine::AnimatorStateInfo& info) const;
};

} // namespace korvan
