#pragma once

#include "engine/animation/AnimPose.h"
#include "engine/animation/AnimationEvent.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/AnimatorOverrideController.h"
#include "engine/animation/AnimatorStateInfo.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// The playback of an animation controller, as a plain object: parameter
// values, each layer's current state, running transition and times, the
// clip events passed, and the blended pose. Animator wraps it as a component;
// it works the same on its own.
//
// One Update(dt), per layer in order:
// 1. a state asked for with Play starts (the state it replaces is left);
// 2. the current state (and the transition's destination) advance by
//    dt × animator speed × state speed; events passed on their clips fire;
// 3. a running transition advances, and ends when its duration is over: the
//    destination becomes current and the source is left;
// 4. transitions are checked: any-state transitions always, the current
//    state's own transitions when no transition runs; the first whose
//    conditions all hold (and whose exit time was reached in this step, when
//    it has one) starts: its triggers are consumed and the destination is
//    entered. A transition of zero duration ends at once.
// Triggers stay set until a transition consumes them or ResetTrigger.
// Enter, update, exit and event notices are delivered at the end of Update,
// in the order they happened, so when a state is left the layer's current
// state is already the state that follows it.
class AnimatorStateMachine {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnStateEnter(const AnimatorStateInfo& state) { (void)state; }
        virtual void OnStateUpdate(const AnimatorStateInfo& state) { (void)state; }
        virtual void OnStateExit(const AnimatorStateInfo& state) { (void)state; }
        virtual void OnAnimationEvent(const AnimationEvent& event, const AnimatorStateInfo& state)
        {
            (void)event;
            (void)state;
        }
    };

    static constexpr float KEEP_TIME = std::numeric_limits<float>::quiet_NaN();

    AnimatorStateMachine() = default;
    AnimatorStateMachine(const AnimatorStateMachine&) = delete;
    AnimatorStateMachine& operator=(const AnimatorStateMachine&) = delete;

    void SetListener(Listener* listener) { listener_ = listener; }

    // Starts over with a controller (parameters at their defaults, every
    // layer at its default state from the next Update). Null clears it.
    void SetController(AnimatorControllerRef controller);
    // Plays a controller with clips replaced; keeps the parameter values and
    // playback when the override shares the current base controller.
    void SetOverrideController(std::shared_ptr<const AnimatorOverrideController> overrides);
    const AnimatorControllerRef& controller() const { return controller_; }
    const std::shared_ptr<const AnimatorOverrideController>& overrideController() const { return overrides_; }
    // Grows with every controller change.
    uint64_t generation() const { return generation_; }

    // Parameters by name hash. False when the controller has no parameter of
    // that hash and type.
    bool SetFloat(int32_t hash, float value);
    bool SetInteger(int32_t hash, int value);
    bool SetBool(int32_t hash, bool value);
    bool SetTrigger(int32_t hash);
    bool ResetTrigger(int32_t hash);
    float GetFloat(int32_t hash) const;
    int GetInteger(int32_t hash) const;
    bool GetBool(int32_t hash) const; // bools and triggers
    bool HasParameter(int32_t hash) const;

    // Asks a layer (-1: the first layer that has the state) to start a state
    // at a normalised time on the next Update. KEEP_TIME starts it from 0,
    // or leaves it where it is when it already plays. False for an unknown
    // state or layer.
    bool Play(int32_t stateHash, int layer = -1, float normalizedTime = KEEP_TIME);

    // dt in seconds (0 applies pending requests only).
    void Update(float dt);
    // Playback speed of every layer; negative values are taken as 0.
    float speed = 1.0f;

    int layerCount() const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);
    AnimatorStateInfo GetCurrentStateInfo(int layer) const;
    // The destination of the running transition (invalid when none runs).
    AnimatorStateInfo GetNextStateInfo(int layer) const;
    bool IsInTransition(int layer) const;

    // Bones animated by the controller's clips (and by override clips once
    // they play), in binding order. Grows as new clips are bound.
    const std::vector<std::string>& boneNames() const { return boneNames_; }
    uint64_t bindingVersion() const { return bindingVersion_; }
    int FindBone(std::string_view name) const;
    // Per bone, the channels (AnimPose::Channel bits) any bound clip animates.
    const std::vector<uint8_t>& boneChannels() const { return boneChannels_; }
    // The blended pose of every layer at the current times. rest gives the
    // values of bones a clip leaves alone, one entry per bone (missing ones
    // are identity).
    void EvaluatePose(const AnimPose& rest, AnimPose& out);

private:
    struct Value {
        float f = 0.0f;
        int i = 0;
        bool b = false;
    };
    struct Slot {
        int state = -1;
        float time = 0.0f;  // normalised
        float before = 0.0f; // normalised time before the last advance
        bool fresh = true;  // not advanced since it started
        // Where its own transitions were last checked: a state blended in
        // keeps the time it entered at, so an exit time passed during the
        // blend still counts once it is current.
        float checkedFrom = 0.0f;
        bool unchecked = true; // its own transitions never checked yet
    };
    struct LayerRun {
        Slot current, next;
        bool inTransition = false;
        float transitionElapsed = 0.0f;
        float transitionDuration = 0.0f;
        bool started = false;
        int pendingState = -1;
        float pendingTime = 0.0f;
        float weight = 1.0f;
    };
    enum class NoticeKind { Enter, Update, Exit, Event };
    struct Notice {
        NoticeKind kind;
        AnimatorStateInfo state;
        const AnimationEvent* event = nullptr;
        AnimationClipRef clip; // keeps the event alive
    };
    struct Binding {
        AnimationClipRef clip;
        std::vector<int> bones; // per track
    };

    const AnimatorController::State* StateOf(int layer, int state) const;
    int ParameterIndex(int32_t hash, AnimatorController::ParameterType type) const;
    AnimationClipRef ClipOf(const AnimatorController::Motion& motion) const;
    // Weights of a state's motions at the current parameter values.
    void MotionWeights(const AnimatorController::State& state, std::vector<float>& weights) const;
    size_t DominantMotion(const AnimatorController::State& state) const;
    float StateLength(const AnimatorController::State& state) const;
    float StateSpeed(const AnimatorController::State& state) const;
    bool StateLoops(const AnimatorController::State& state) const;
    AnimatorStateInfo InfoOf(int layer, const Slot& slot) const;

    void Enter(int layer, Slot& slot, int state, float normalizedTime);
    void Advance(int layer, Slot& slot, float dt);
    void QueueEvents(int layer, const Slot& slot);
    void CompleteTransition(int layer);
    bool ConditionsHold(const AnimatorController::Transition& t) const;
    static bool ExitTimeReached(const AnimatorController::Transition& t, const Slot& slot);
    void StartTransition(int layer, const AnimatorController::Transition& t);
    void UpdateLayer(int layer, float dt);
    void Deliver(std::vector<Notice>& notices);

    const Binding& BindingOf(const AnimationClipRef& clip);
    void SampleSlot(int layer, const Slot& slot, const AnimPose& rest, AnimPose& out);
    void SampleClip(const AnimationClipRef& clip, float clipTime, AnimPose& out);

    Listener* listener_ = nullptr;
    AnimatorControllerRef controller_;
    std::shared_ptr<const AnimatorOverrideController> overrides_;
    uint64_t generation_ = 0;
    std::vector<Value> values_;
    std::vector<LayerRun> layers_;
    std::vector<Notice> notices_;

    std::vector<std::string> boneNames_;
    std::vector<uint8_t> boneChannels_;
    std::unordered_map<std::string, int> boneIndex_;
    std::unordered_map<const AnimationClip*, Binding> bindings_;
    uint64_t bindingVersion_ = 0;
    AnimPose restPose_, layerPose_, nextPose_, accPose_, motionPose_;
    mutable std::vector<float> weights_;
    std::vector<float> sampleWeights_;
};

} // namespace engine
