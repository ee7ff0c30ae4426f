#pragma once

#include "engine/animation/AnimPose.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/AnimatorOverrideController.h"
#include "engine/animation/AnimatorStateBehaviour.h"
#include "engine/animation/AnimatorStateInfo.h"
#include "engine/animation/AnimatorStateMachine.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Transform;

// Plays an animation controller on the bones below its object (each bone
// animated by the controller's clips is the first object of that name in its
// subtree, itself included). While enabled it steps once a frame after the
// Update hooks and tasks, by the game frame time (or the real frame time
// with UpdateMode::UnscaledTime) times its speed; Update(dt) steps it by hand
// and works while it is disabled, so an owner can disable it and drive it
// itself. Disabling keeps its state.
//
// Clip events call the parameterless operation of that name on every
// component of this object that registered one (GameObject::SendMessage).
// State behaviours named in the controller are made per animator.
class Animator : public Component, private AnimatorStateMachine::Listener {
public:
    enum class UpdateMode { Normal = 0, UnscaledTime = 1 };

    static constexpr float KEEP_TIME = AnimatorStateMachine::KEEP_TIME;

    // The id of a parameter or state name (the same for every controller).
    static int32_t StringToHash(std::string_view name) { return AnimatorController::Hash(name); }

    static void RegisterFields(ComponentFields<Animator>& f);

    Animator();
    ~Animator() override;

    // The controller played (for an override controller, its base).
    const AnimatorControllerRef& runtimeAnimatorController() const { return machine_.controller(); }
    bool hasController() const { return static_cast<bool>(machine_.controller()); }
    // Starts over with a controller: parameters at their defaults, every
    // layer at its default state. Null leaves the bones where they are.
    void SetController(AnimatorControllerRef controller);
    // Plays an override controller: clips replaced by name, parameters and
    // playback kept when it overrides the controller already playing.
    void SetController(std::shared_ptr<AnimatorOverrideController> overrides);
    void SetController(std::nullptr_t) { SetController(AnimatorControllerRef()); }
    // The override controller in use, or nullptr.
    const std::shared_ptr<AnimatorOverrideController>& overrideController() const { return overrides_; }

    // Parameters by name or by id; an unknown parameter is ignored (and reads as 0).
    void SetFloat(std::string_view name, float value) { machine_.SetFloat(StringToHash(name), value); }
    void SetFloat(int32_t id, float value) { machine_.SetFloat(id, value); }
    void SetInteger(std::string_view name, int value) { machine_.SetInteger(StringToHash(name), value); }
    void SetInteger(int32_t id, int value) { machine_.SetInteger(id, value); }
    void SetBool(std::string_view name, bool value) { machine_.SetBool(StringToHash(name), value); }
    void SetBool(int32_t id, bool value) { machine_.SetBool(id, value); }
    void SetTrigger(std::string_view name) { machine_.SetTrigger(StringToHash(name)); }
    void SetTrigger(int32_t id) { machine_.SetTrigger(id); }
    void ResetTrigger(std::string_view name) { machine_.ResetTrigger(StringToHash(name)); }
    void ResetTrigger(int32_t id) { machine_.ResetTrigger(id); }
    float GetFloat(std::string_view name) const { return machine_.GetFloat(StringToHash(name)); }
    float GetFloat(int32_t id) const { return machine_.GetFloat(id); }
    int GetInteger(std::string_view name) const { return machine_.GetInteger(StringToHash(name)); }
    int GetInteger(int32_t id) const { return machine_.GetInteger(id); }
    bool GetBool(std::string_view name) const { return machine_.GetBool(StringToHash(name)); }
    bool GetBool(int32_t id) const { return machine_.GetBool(id); }
    bool HasParameter(std::string_view name) const { return machine_.HasParameter(StringToHash(name)); }

    // Starts a state on the next step, at a normalised time (KEEP_TIME: from
    // 0, or where it is when it already plays); layer -1 is the first layer
    // that has the state. False for an unknown state.
    bool Play(std::string_view stateName, int layer = -1, float normalizedTime = KEEP_TIME)
    {
        return machine_.Play(StringToHash(stateName), layer, normalizedTime);
    }
    bool Play(int32_t stateId, int layer = -1, float normalizedTime = KEEP_TIME)
    {
        return machine_.Play(stateId, layer, normalizedTime);
    }

    AnimatorStateInfo GetCurrentStateInfo(int layer) const { return machine_.GetCurrentStateInfo(layer); }
    AnimatorStateInfo GetNextStateInfo(int layer) const { return machine_.GetNextStateInfo(layer); }
    bool IsInTransition(int layer) const { return machine_.IsInTransition(layer); }
    int layerCount() const { return machine_.layerCount(); }
    std::string GetLayerName(int layer) const;
    int GetLayerIndex(std::string_view name) const;
    float GetLayerWeight(int layer) const { return machine_.GetLayerWeight(layer); }
    void SetLayerWeight(int layer, float weight) { machine_.SetLayerWeight(layer, weight); }

    float speed() const { return machine_.speed; }
    void SetSpeed(float speed) { machine_.speed = speed; }
    UpdateMode updateMode = UpdateMode::Normal;

    // Steps by deltaTime seconds (times the speed) and poses the bones.
    using Component::Update;
    void Update(float deltaTime);
    // Finds the bones again and takes their present placement as the rest
    // pose for bones a clip leaves alone.
    void Rebind();

    // Attaches a behaviour to a state in code (kept until the controller
    // changes). False for an unknown layer or state.
    bool AddStateBehaviour(int layer, std::string_view stateName, std::unique_ptr<AnimatorStateBehaviour> behaviour);
    // The first behaviour of type T on any state, or nullptr.
    template <class T>
    T* GetBehaviour() const
    {
        for (const auto& layer : behaviours_)
            for (const auto& state : layer)
                for (const auto& b : state)
                    if (auto* t = dynamic_cast<T*>(b.get()))
                        return t;
        return nullptr;
    }

    AnimatorStateMachine& stateMachine() { return machine_; }
    const AnimatorStateMachine& stateMachine() const { return machine_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void OnStateEnter(const AnimatorStateInfo& state) override;
    void OnStateUpdate(const AnimatorStateInfo& state) override;
    void OnStateExit(const AnimatorStateInfo& state) override;
    void OnAnimationEvent(const AnimationEvent& event, const AnimatorStateInfo& state) override;

    template <class Fn>
    void ForBehaviours(const AnimatorStateInfo& state, Fn&& fn);
    void MakeBehaviours();
    void ApplyPose();

    AnimatorStateMachine machine_;
    AnimatorControllerRef controllerField_; // the template's "controller"
    std::shared_ptr<AnimatorOverrideController> overrides_;
    std::vector<std::vector<std::vector<std::unique_ptr<AnimatorStateBehaviour>>>> behaviours_;
    std::vector<Ref<Transform>> bones_;
    AnimPose rest_;
    AnimPose pose_;
    uint64_t boundVersion_ = ~uint64_t(0);
    std::set<std::string, std::less<>> unheardEvents_;
};

} // namespace engine
