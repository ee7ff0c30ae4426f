#pragma once

#include "engine/animation/AnimatorStateInfo.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Animator;

// Behaviour attached to a state of an animation controller: it hears when
// its state is entered, updated (every step it plays) and left. A
// controller asset names behaviours by registered type with their settings
// ({"type": "TrickState", "trickId": 3, ...}); every animator makes its own
// instances when it takes the controller.
class AnimatorStateBehaviour {
public:
    using Factory = std::function<std::unique_ptr<AnimatorStateBehaviour>(const nlohmann::ordered_json& settings)>;

    virtual ~AnimatorStateBehaviour() = default;

    virtual void OnStateEnter(Animator& animator, const AnimatorStateInfo& state, int layerIndex)
    {
        (void)animator, (void)state, (void)layerIndex;
    }
    virtual void OnStateUpdate(Animator& animator, const AnimatorStateInfo& state, int layerIndex)
    {
        (void)animator, (void)state, (void)layerIndex;
    }
    virtual void OnStateExit(Animator& animator, const AnimatorStateInfo& state, int layerIndex)
    {
        (void)animator, (void)state, (void)layerIndex;
    }

    // Makes a type known by name; the factory reads the settings object
    // (throwing std::exception with a reason on bad settings). Registering a
    // name again replaces it.
    static void Register(std::string typeName, Factory factory);
    template <class T>
    static void Register(std::string typeName)
    {
        Register(std::move(typeName), [](const nlohmann::ordered_json& settings) -> std::unique_ptr<AnimatorStateBehaviour> {
            if constexpr (std::is_constructible_v<T, const nlohmann::ordered_json&>)
                return std::make_unique<T>(settings);
            else
                return std::make_unique<T>();
        });
    }
    static bool IsRegistered(std::string_view typeName);
    // A behaviour from its settings; nullptr with the reason in *error for
    // an unknown type or bad settings.
    static std::unique_ptr<AnimatorStateBehaviour> Create(const nlohmann::ordered_json& settings,
                                                          std::string* error = nullptr);
};

} // namespace engine
