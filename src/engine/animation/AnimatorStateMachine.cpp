/*
 * Plays an animation controller without a component around it: Update moves layer times, runs
 * transitions and queues notices, and EvaluatePose turns the same layer slots into a pose without
 * moving time. Play only stores a request, which the next Update carries out. Parameter values and
 * layers are indexed in parallel with the controller, so both are rebuilt when it changes. Bone
 * indices are handed out as clips are bound and index names, channels and pose arrays alike.
 * Notices wait in one queue until all layers have moved.
 */
#include "engine/animation/AnimatorStateMachine.h"

#include <algorithm>
#include <cmath>

namespace engine {

using PT = AnimatorController::ParameterType;
using CM = AnimatorController::ConditionMode;

namespace {
// A state without a clip, or whose clips have no length, runs one cycle a second.
constexpr float EMPTY_STATE_LENGTH = 1.0f;
// Most passes over a looping clip's events in one step (a huge step fires
// the events of a bounded number of cycles).
constexpr int MAX_EVENT_CYCLES = 64;
// Beyond this many cycles a float time no longer tells cycles apart.
constexpr double MAX_CYCLE = 1e7;
// Extends a pose with identity bones up to n.
void Grow(AnimPose& pose, size_t n)
{
    if (pose.size() >= n)
        return;
    pose.positions.resize(n, glm::vec3(0.0f));
    pose.rotations.resize(n, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    pose.scales.resize(n, glm::vec3(1.0f));
    pose.written.resize(n, 0);
}
} // namespace

// Drops all playback and sizes values_ and layers_ to the new controller, so parameter indices
// stored in its states and conditions fit values_ directly. The generation rises even for null,
// which stops Deliver when a listener calls this. Bone names and bindings are kept, so bone
// indices already given out stay right.
void AnimatorStateMachine::SetController(AnimatorControllerRef controller)
{
    controller_ = std::move(controller);
    overrides_.reset();
    ++generation_;
    values_.clear();
    layers_.clear();
    notices_.clear();
    if (!controller_)
        return;
    values_.resize(controller_->parameters.size());
    for (size_t i = 0; i < values_.size(); ++i) {
        const auto& p = controller_->parameters[i];
        values_[i].f = p.defaultFloat;
        values_[i].i = p.defaultInt;
        values_[i].b = p.defaultBool;
    }
    layers_.resize(controller_->layers.size());
    for (size_t i = 0; i < layers_.size(); ++i)
        layers_[i].weight = i == 0 ? 1.0f : controller_->layers[i].weight;
    for (const auto& clip : controller_->Clips())
        BindingOf(clip);
}

void AnimatorStateMachine::SetOverrideController(std::shared_ptr<const AnimatorOverrideController> overrides)
{
    if (!overrides) {
        overrides_.reset();
        return;
    }
    // SetController clears overrides_, so it has to run before the new override is stored.
    if (overrides->baseController() != controller_)
        SetController(overrides->baseController());
    overrides_ = std::move(overrides);
}

const AnimatorController::State* AnimatorStateMachine::StateOf(int layer, int state) const
{
    if (!controller_ || layer < 0 || static_cast<size_t>(layer) >= controller_->layers.size())
        return nullptr;
    const auto& states = controller_->layers[static_cast<size_t>(layer)].states;
    if (state < 0 || static_cast<size_t>(state) >= states.size())
        return nullptr;
    return &states[static_cast<size_t>(state)];
}

// Returns -1 for an unknown hash or a wrong type. The match is one-sided: asking for Bool also
// accepts a trigger, asking for Trigger refuses a bool.
int AnimatorStateMachine::ParameterIndex(int32_t hash, PT type) const
{
    if (!controller_)
        return -1;
    const int i = controller_->FindParameter(hash);
    if (i < 0)
        return -1;
    const PT actual = controller_->parameters[static_cast<size_t>(i)].type;
    if (actual == type)
        return i;
    // Bools and triggers read alike.
    if (type == PT::Bool && actual == PT::Trigger)
        return i;
    return -1;
}

bool AnimatorStateMachine::SetFloat(int32_t hash, float value)
{
    const int i = ParameterIndex(hash, PT::Float);
    // Refusing NaN and infinity keeps them out of blend weights and state speeds.
    if (i < 0 || !std::isfinite(value))
        return false;
    values_[static_cast<size_t>(i)].f = value;
    return true;
}

bool AnimatorStateMachine::SetInteger(int32_t hash, int value)
{
    const int i = ParameterIndex(hash, PT::Int);
    if (i < 0)
        return false;
    values_[static_cast<size_t>(i)].i = value;
    return true;
}

bool AnimatorStateMachine::SetBool(int32_t hash, bool value)
{
    const int i = ParameterIndex(hash, PT::Bool);
    // ParameterIndex lets a trigger pass as a bool for reading, so writing needs this second
    // check.
    if (i < 0 || controller_->parameters[static_cast<size_t>(i)].type != PT::Bool)
        return false;
    values_[static_cast<size_t>(i)].b = value;
    return true;
}

bool AnimatorStateMachine::SetTrigger(int32_t hash)
{
    const int i = ParameterIndex(hash, PT::Trigger);
    if (i < 0)
        return false;
    values_[static_cast<size_t>(i)].b = true;
    return true;
}

bool AnimatorStateMachine::ResetTrigger(int32_t hash)
{
    const int i = ParameterIndex(hash, PT::Trigger);
    if (i < 0)
        return false;
    values_[static_cast<size_t>(i)].b = false;
    return true;
}

float AnimatorStateMachine::GetFloat(int32_t hash) const
{
    const int i = ParameterIndex(hash, PT::Float);
    return i < 0 ? 0.0f : values_[static_cast<size_t>(i)].f;
}

int AnimatorStateMachine::GetInteger(int32_t hash) const
{
    const int i = ParameterIndex(hash, PT::Int);
    return i < 0 ? 0 : values_[static_cast<size_t>(i)].i;
}

bool AnimatorStateMachine::GetBool(int32_t hash) const
{
    const int i = ParameterIndex(hash, PT::Bool);
    return i >= 0 && values_[static_cast<size_t>(i)].b;
}

bool AnimatorStateMachine::HasParameter(int32_t hash) const { return controller_ && controller_->FindParameter(hash) >= 0; }

// Leaves the start to UpdateLayer, so a second call for the same layer before the next Update
// replaces the first. If no layer has the state, layer stays negative for the final FindState.
bool AnimatorStateMachine::Play(int32_t stateHash, int layer, float normalizedTime)
{
    if (!controller_)
        return false;
    if (layer < 0) {
        for (size_t l = 0; l < controller_->layers.size(); ++l) {
            if (controller_->FindState(static_cast<int>(l), stateHash) >= 0) {
                layer = static_cast<int>(l);
                break;
            }
        }
    }
    const int state = controller_->FindState(layer, stateHash);
    if (state < 0)
        return false;
    LayerRun& run = layers_[static_cast<size_t>(layer)];
    run.pendingState = state;
    run.pendingTime = normalizedTime;
    return true;
}

int AnimatorStateMachine::layerCount() const { return static_cast<int>(layers_.size()); }

float AnimatorStateMachine::GetLayerWeight(int layer) const
{
    if (layer < 0 || static_cast<size_t>(layer) >= layers_.size())
        return 0.0f;
    return layers_[static_cast<size_t>(layer)].weight;
}

void AnimatorStateMachine::SetLayerWeight(int layer, float weight)
{
    if (layer <= 0 || static_cast<size_t>(layer) >= layers_.size() || !std::isfinite(weight))
        return; // the base layer always weighs 1
    layers_[static_cast<size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

AnimationClipRef AnimatorStateMachine::ClipOf(const AnimatorController::Motion& motion) const
{
    return overrides_ ? overrides_->Resolve(motion.clip) : motion.clip;
}

// Fills one weight per motion, adding up to 1. Thresholds have to ascend: at or beyond either end
// the end motion takes all, in between two neighbours share. With thresholds 0 and 2 and a
// parameter of 0.5, f is 0.25 and the weights are 0.75 and 0.25. Equal thresholds match no span,
// so the division never sees zero.
void AnimatorStateMachine::MotionWeights(const AnimatorController::State& state, std::vector<float>& weights) const
{
    const size_t n = state.motions.size();
    weights.assign(n, 0.0f);
    if (n == 0)
        return;
    if (n == 1 || state.blendParameter < 0) {
        weights[0] = 1.0f;
        return;
    }
    const float p = values_[static_cast<size_t>(state.blendParameter)].f;
    if (p <= state.motions.front().threshold) {
        weights.front() = 1.0f;
        return;
    }
    if (p >= state.motions.back().threshold) {
        weights.back() = 1.0f;
        return;
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        const float a = state.motions[i].threshold;
        const float b = state.motions[i + 1].threshold;
        if (p >= a && p < b) {
            const float f = (p - a) / (b - a);
            weights[i] = 1.0f - f;
            weights[i + 1] = f;
            return;
        }
    }
    weights.back() = 1.0f;
}

// The motion with the largest weight decides looping and events for the whole state; on a tie the
// earlier one wins. The result is 0 for a state without motions, so callers rule that out before
// indexing.
size_t AnimatorStateMachine::DominantMotion(const AnimatorController::State& state) const
{
    MotionWeights(state, weights_);
    size_t best = 0;
    for (size_t i = 1; i < weights_.size(); ++i)
        if (weights_[i] > weights_[best])
            best = i;
    return best;
}

// Averages clip lengths by blend weight: 0.75 and 0.25 on clips of 1 s and 2 s give 1.25 s. The
// result is above zero, which Advance needs for its division. weights_ is scratch shared with
// DominantMotion, so its content does not outlast a call.
float AnimatorStateMachine::StateLength(const AnimatorController::State& state) const
{
    MotionWeights(state, weights_);
    float length = 0.0f;
    for (size_t i = 0; i < state.motions.size(); ++i)
        if (auto clip = ClipOf(state.motions[i]))
            length += weights_[i] * clip->length;
    return length > 0.0f ? length : EMPTY_STATE_LENGTH;
}

float AnimatorStateMachine::StateSpeed(const AnimatorController::State& state) const
{
    float s = state.speed;
    if (state.speedParameter >= 0)
        s *= values_[static_cast<size_t>(state.speedParameter)].f;
    return s;
}

bool AnimatorStateMachine::StateLoops(const AnimatorController::State& state) const
{
    if (state.motions.empty())
        return false;
    auto clip = ClipOf(state.motions[DominantMotion(state)]);
    return clip && clip->loop;
}

// Takes a snapshot with length, speed and looping worked out from the parameters of this moment.
// Notices carry it, so a listener sees the state as it was when the notice was queued. An unknown
// state leaves stateIndex at -1.
AnimatorStateInfo AnimatorStateMachine::InfoOf(int layer, const Slot& slot) const
{
    AnimatorStateInfo info;
    info.layer = layer;
    const auto* state = StateOf(layer, slot.state);
    if (!state)
        return info;
    info.stateIndex = slot.state;
    info.name = state->name;
    info.nameHash = state->nameHash;
    info.tagHash = state->tagHash;
    info.normalizedTime = slot.time;
    info.length = StateLength(*state);
    info.speed = StateSpeed(*state);
    info.loop = StateLoops(*state);
    return info;
}

AnimatorStateInfo AnimatorStateMachine::GetCurrentStateInfo(int layer) const
{
    if (layer < 0 || static_cast<size_t>(layer) >= layers_.size())
        return {};
    const LayerRun& run = layers_[static_cast<size_t>(layer)];
    if (!run.started) {
        // Before the first update the default state is what will play.
        Slot slot;
        slot.state = controller_->layers[static_cast<size_t>(layer)].defaultState;
        return InfoOf(layer, slot);
    }
    return InfoOf(layer, run.current);
}

AnimatorStateInfo AnimatorStateMachine::GetNextStateInfo(int layer) const
{
    if (layer < 0 || static_cast<size_t>(layer) >= layers_.size())
        return {};
    const LayerRun& run = layers_[static_cast<size_t>(layer)];
    if (!run.inTransition)
        return {};
    return InfoOf(layer, run.next);
}

bool AnimatorStateMachine::IsInTransition(int layer) const
{
    return layer >= 0 && static_cast<size_t>(layer) < layers_.size() && layers_[static_cast<size_t>(layer)].inTransition;
}

// Resets the slot and queues the enter notice. A time that is not finite, such as KEEP_TIME,
// becomes 0, and cycleOffset is added on top: 0.5 with an offset of 0.25 starts at 0.75. The fresh
// and unchecked flags let an event or exit time lying exactly on the start still count.
void AnimatorStateMachine::Enter(int layer, Slot& slot, int state, float normalizedTime)
{
    const auto* s = StateOf(layer, state);
    slot.state = state;
    slot.time = (std::isfinite(normalizedTime) ? normalizedTime : 0.0f) + (s ? s->cycleOffset : 0.0f);
    slot.before = slot.time;
    slot.fresh = true;
    slot.checkedFrom = slot.time;
    slot.unchecked = true;
    notices_.push_back(Notice{NoticeKind::Enter, InfoOf(layer, slot), nullptr, nullptr});
}

void AnimatorStateMachine::Advance(int layer, Slot& slot, float dt)
{
    const auto* state = StateOf(layer, slot.state);
    if (!state)
        return;
    slot.before = slot.time;
    const float length = StateLength(*state);
    // Time counts cycles, not seconds: 0.5 s at speed 1 in a 2 s state adds 0.25.
    slot.time += dt * StateSpeed(*state) / length;
    // Has to come before fresh is cleared, since the flag widens the first event window.
    QueueEvents(layer, slot);
    slot.fresh = false;
}

// Queues the events that the last advance passed on the dominant motion's clip; other blended
// clips stay silent. The window is in clip seconds and excludes a but includes b, so an event on
// the border of two steps fires once. Playing backwards fires nothing.
void AnimatorStateMachine::QueueEvents(int layer, const Slot& slot)
{
    const auto* state = StateOf(layer, slot.state);
    if (!state || state->motions.empty())
        return;
    AnimationClipRef clip = ClipOf(state->motions[DominantMotion(*state)]);
    if (!clip || clip->events.empty())
        return;
    const float length = clip->length;
    const float a = slot.before * length;
    const float b = slot.time * length;
    if (b < a)
        return;
    auto fire = [&](const AnimationEvent& e, float at) {
        if ((slot.fresh ? at >= a : at > a) && at <= b)
            notices_.push_back(Notice{NoticeKind::Event, InfoOf(layer, slot), &e, clip});
    };
    if (!clip->loop || length <= 0.0f) {
        for (const auto& e : clip->events)
            fire(e, e.time);
        return;
    }
    // Cycle numbers are counted in 64 bits; times too far out to tell one
    // cycle from the next (a wild Play time or step) fire nothing.
    const double firstCycle = std::floor(static_cast<double>(a) / length);
    const double lastCycle = std::floor(static_cast<double>(b) / length);
    // Written as a negated range so that NaN, which fails every comparison, also ends here.
    if (!(firstCycle > -MAX_CYCLE && lastCycle < MAX_CYCLE))
        return;
    const int64_t first = static_cast<int64_t>(firstCycle);
    const int64_t last = std::min(static_cast<int64_t>(lastCycle), first + MAX_EVENT_CYCLES);
    // Cycle k shifts an event by k clip lengths. When a 1 s clip goes from 0.9 to 1.2, an event at
    // 0.1 misses in cycle 0 and fires in cycle 1, at 1.1.
    for (int64_t k = first; k <= last; ++k)
        for (const auto& e : clip->events)
            if (e.time < length || k == last) // an event at the very end belongs to the cycle's end only once
                fire(e, static_cast<float>(k) * length + e.time);
}

// Moves the destination slot over whole, so its time and its checkedFrom and unchecked marks carry
// on into the checks of its own transitions. The old slot is copied first because the exit notice
// still needs it.
void AnimatorStateMachine::CompleteTransition(int layer)
{
    LayerRun& run = layers_[static_cast<size_t>(layer)];
    const Slot left = run.current;
    run.current = run.next;
    run.next = Slot{};
    run.inTransition = false;
    run.transitionElapsed = 0.0f;
    run.transitionDuration = 0.0f;
    notices_.push_back(Notice{NoticeKind::Exit, InfoOf(layer, left), nullptr, nullptr});
}

// A transition without conditions holds at once. Equality compares integers, with the float
// threshold rounded, so 2.9999 counts as 3.
bool AnimatorStateMachine::ConditionsHold(const AnimatorController::Transition& t) const
{
    for (const auto& c : t.conditions) {
        const Value& v = values_[static_cast<size_t>(c.parameter)];
        const PT type = controller_->parameters[static_cast<size_t>(c.parameter)].type;
        const float number = type == PT::Int ? static_cast<float>(v.i) : v.f;
        bool ok = false;
        switch (c.mode) {
        case CM::If:
            ok = v.b;
            break;
        case CM::IfNot:
            ok = !v.b;
            break;
        case CM::Greater:
            ok = number > c.threshold;
            break;
        case CM::Less:
            ok = number < c.threshold;
            break;
        case CM::Equals:
            ok = v.i == static_cast<int>(std::lround(c.threshold));
            break;
        case CM::NotEqual:
            ok = v.i != static_cast<int>(std::lround(c.threshold));
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// Tells whether the span since the last check crosses the exit time. With 0.75, going from 1.7 to
// 1.8 gives floors 0 and 1 and is true; 1.8 to 1.9 gives 1 and 1 and is false. From 1 upwards it
// is a single point in time: 2.5 counts only in the step that passes 2.5.
bool AnimatorStateMachine::ExitTimeReached(const AnimatorController::Transition& t, const Slot& slot)
{
    const float e = t.exitTime;
    // A state that has just started counts its start time as reached.
    const float before = slot.unchecked ? std::nextafter(slot.checkedFrom, -INFINITY) : slot.checkedFrom;
    const float now = slot.time;
    if (e < 1.0f) // checked once in every cycle
        return std::floor(now - e) > std::floor(before - e);
    return before < e && now >= e;
}

// A running blend is finished first, so that current is the state being left when the duration is
// measured on it.
void AnimatorStateMachine::StartTransition(int layer, const AnimatorController::Transition& t)
{
    LayerRun& run = layers_[static_cast<size_t>(layer)];
    if (run.inTransition)
        CompleteTransition(layer); // an interrupted blend ends at its destination
    // All layers share values_, so a trigger spent here is already off when later layers check it.
    for (const auto& c : t.conditions)
        if (controller_->parameters[static_cast<size_t>(c.parameter)].type == PT::Trigger)
            values_[static_cast<size_t>(c.parameter)].b = false;
    float duration = t.duration;
    // A relative duration is a share of the source's cycle: 0.25 on a 2 s state blends for 0.5 s.
    if (!t.fixedDuration) {
        const auto* source = StateOf(layer, run.current.state);
        duration *= source ? StateLength(*source) : EMPTY_STATE_LENGTH;
    }
    Enter(layer, run.next, t.destination, t.offset);
    run.inTransition = true;
    run.transitionElapsed = 0.0f;
    run.transitionDuration = duration;
    if (duration <= 0.0f)
        CompleteTransition(layer);
}

// A state started by Play or as the default advances in this same step, while one entered by a
// transition first moves in the next Update, because transitions are checked after the advance. At
// most one transition starts per step, so two of zero duration in a row take two Updates.
void AnimatorStateMachine::UpdateLayer(int layer, float dt)
{
    LayerRun& run = layers_[static_cast<size_t>(layer)];
    const auto& def = controller_->layers[static_cast<size_t>(layer)];

    if (run.pendingState >= 0) {
        const int state = run.pendingState;
        float time = run.pendingTime;
        run.pendingState = -1;
        if (!run.started) {
            run.started = true;
            Enter(layer, run.current, state, time);
        } else if (!std::isfinite(time) && run.current.state == state && !run.inTransition) {
            // Already playing: nothing to restart.
        } else {
            // Copied because both slots are overwritten below. A jump during a blend leaves two
            // states, and each gets its exit notice after the new state's enter.
            const Slot left = run.current;
            const Slot leftNext = run.next;
            const bool wasBlending = run.inTransition;
            run.inTransition = false;
            run.next = Slot{};
            Enter(layer, run.current, state, time);
            notices_.push_back(Notice{NoticeKind::Exit, InfoOf(layer, left), nullptr, nullptr});
            if (wasBlending)
                notices_.push_back(Notice{NoticeKind::Exit, InfoOf(layer, leftNext), nullptr, nullptr});
        }
    }
    if (!run.started) {
        run.started = true;
        Enter(layer, run.current, def.defaultState, 0.0f);
    }

    Advance(layer, run.current, dt);
    if (run.inTransition) {
        Advance(layer, run.next, dt);
        // dt already includes the animator's speed, so blends slow down with it, but not with a
        // state's own speed.
        run.transitionElapsed += dt;
        if (run.transitionElapsed >= run.transitionDuration)
            CompleteTransition(layer);
    }

    bool transitioned = false;
    for (const auto& t : def.anyStateTransitions) {
        // During a blend both ends count as self, so a condition that stays true does not restart
        // the destination in every step.
        const bool self = t.destination == run.current.state || (run.inTransition && t.destination == run.next.state);
        if (self && !t.canTransitionToSelf)
            continue;
        if (ConditionsHold(t)) {
            StartTransition(layer, t);
            transitioned = true;
            break;
        }
    }
    if (!transitioned && !run.inTransition) {
        if (const auto* state = StateOf(layer, run.current.state)) {
            for (const auto& t : state->transitions) {
                if (t.hasExitTime && !ExitTimeReached(t, run.current))
                    continue;
                if (ConditionsHold(t)) {
                    StartTransition(layer, t);
                    transitioned = true;
                    break;
                }
            }
        }
        if (!transitioned) {
            // Moves the mark only after a check that started nothing. An exit time passed while
            // the conditions failed is thereby used up, and a slot just made current by a
            // transition of zero duration keeps its own marks.
            run.current.checkedFrom = run.current.time;
            run.current.unchecked = false;
        }
    }

    // Queued last, so a state entered in this step hears its enter before its first update.
    notices_.push_back(Notice{NoticeKind::Update, InfoOf(layer, run.current), nullptr, nullptr});
    if (run.inTransition)
        notices_.push_back(Notice{NoticeKind::Update, InfoOf(layer, run.next), nullptr, nullptr});
}

void AnimatorStateMachine::Update(float dt)
{
    if (!controller_)
        return;
    // A bad dt counts as 0 and does not end the call, so Play requests and transitions are still
    // handled.
    if (!std::isfinite(dt) || dt < 0.0f)
        dt = 0.0f;
    dt *= std::max(0.0f, std::isfinite(speed) ? speed : 0.0f);
    for (size_t l = 0; l < layers_.size(); ++l)
        UpdateLayer(static_cast<int>(l), dt);
    // With the queue moved into a local, a listener may call Play or SetController without
    // changing the list being walked. The queue is emptied even when nobody listens.
    std::vector<Notice> notices;
    notices.swap(notices_);
    Deliver(notices);
}

void AnimatorStateMachine::Deliver(std::vector<Notice>& notices)
{
    if (!listener_)
        return;
    const uint64_t generation = generation_;
    for (const Notice& n : notices) {
        // A listener that swapped the controller ends the old notices.
        if (generation_ != generation || !listener_)
            return;
        switch (n.kind) {
        case NoticeKind::Enter:
            listener_->OnStateEnter(n.state);
            break;
        case NoticeKind::Update:
            listener_->OnStateUpdate(n.state);
            break;
        case NoticeKind::Exit:
            listener_->OnStateExit(n.state);
            break;
        case NoticeKind::Event:
            listener_->OnAnimationEvent(*n.event, n.state);
            break;
        }
    }
}

int AnimatorStateMachine::FindBone(std::string_view name) const
{
    auto it = boneIndex_.find(std::string(name));
    return it == boneIndex_.end() ? -1 : it->second;
}

// Gives each track of a clip its bone index on first sight and returns the stored result
// afterwards. Bones are appended and never removed, so older indices hold. The map is keyed by
// address, and the reference kept in the binding stops that address from being reused by another
// clip. clip must not be null.
const AnimatorStateMachine::Binding& AnimatorStateMachine::BindingOf(const AnimationClipRef& clip)
{
    auto it = bindings_.find(clip.get());
    if (it != bindings_.end())
        return it->second;
    Binding binding;
    binding.clip = clip;
    for (const auto& track : clip->tracks) {
        auto [pos, inserted] = boneIndex_.emplace(track.bone, static_cast<int>(boneNames_.size()));
        if (inserted) {
            boneNames_.push_back(track.bone);
            boneChannels_.push_back(0);
            ++bindingVersion_;
        }
        const uint8_t channels = static_cast<uint8_t>((track.positions.empty() ? 0 : AnimPose::POSITION) |
                                                      (track.rotations.empty() ? 0 : AnimPose::ROTATION) |
                                                      (track.scales.empty() ? 0 : AnimPose::SCALE));
        uint8_t& known = boneChannels_[static_cast<size_t>(pos->second)];
        // The version rises only when a clip brings a channel this bone did not have.
        if ((known | channels) != known) {
            known |= channels;
            ++bindingVersion_;
        }
        binding.bones.push_back(pos->second);
    }
    return bindings_.emplace(clip.get(), std::move(binding)).first->second;
}

void AnimatorStateMachine::SampleClip(const AnimationClipRef& clip, float clipTime, AnimPose& out)
{
    const Binding& binding = BindingOf(clip);
    // Comes after BindingOf, which may have added bones that the pose has no room for yet.
    Grow(out, boneNames_.size());
    for (size_t t = 0; t < binding.bones.size(); ++t) {
        const size_t b = static_cast<size_t>(binding.bones[t]);
        out.written[b] |= clip->SampleTrack(t, clipTime, out.positions[b], out.rotations[b], out.scales[b]);
    }
}

void AnimatorStateMachine::SampleSlot(int layer, const Slot& slot, const AnimPose& rest, AnimPose& out)
{
    const auto* state = StateOf(layer, slot.state);
    out.SetTo(rest);
    if (!state || state->motions.empty())
        return;
    std::vector<float>& weights = sampleWeights_;
    MotionWeights(*state, weights);
    // Motions are read at the same share of their own length, which keeps them in step: at time
    // 0.5 a 1 s clip is read at 0.5 s and a 2 s clip at 1 s. Without looping, a clip holds its end
    // past 1.
    auto clipTime = [&](const AnimationClip& clip) {
        if (clip.loop)
            return clip.WrapTime(slot.time * clip.length);
        return std::clamp(slot.time, 0.0f, 1.0f) * clip.length;
    };
    size_t active = 0;
    for (float w : weights)
        active += w > 0.0f ? 1 : 0;
    if (active <= 1) {
        for (size_t i = 0; i < weights.size(); ++i) {
            if (weights[i] <= 0.0f)
                continue;
            if (auto clip = ClipOf(state->motions[i]))
                SampleClip(clip, clipTime(*clip), out);
        }
        return;
    }
    accPose_.SetTo(out);
    accPose_.Clear();
    for (size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] <= 0.0f)
            continue;
        // Starts from rest again, since motionPose_ still holds the previous motion. A motion
        // without a clip adds plain rest at its weight.
        motionPose_.SetTo(rest);
        if (auto clip = ClipOf(state->motions[i]))
            SampleClip(clip, clipTime(*clip), motionPose_);
        accPose_.Accumulate(motionPose_, weights[i]);
    }
    accPose_.Normalize();
    out = accPose_;
}

// Stacks the layers from the bottom up and leaves slots and times alone, so it can be called
// repeatedly between Updates.
void AnimatorStateMachine::EvaluatePose(const AnimPose& restIn, AnimPose& out)
{
    // Bind every clip that may play before sizing, so the pose covers all bones.
    // Bind the clips that play now (an override may bring new bones) before
    // sizing, so every pose covers all bones.
    if (controller_) {
        for (size_t l = 0; l < layers_.size(); ++l) {
            for (const Slot* slot : {&layers_[l].current, &layers_[l].next}) {
                const int index = slot == &layers_[l].current && !layers_[l].started
                                      ? controller_->layers[l].defaultState
                                      : slot->state;
                if (const auto* state = StateOf(static_cast<int>(l), index))
                    for (const auto& m : state->motions)
                        if (auto clip = ClipOf(m))
                            BindingOf(clip);
            }
        }
    }
    // Copied so it can be grown without touching the caller's pose.
    restPose_ = restIn;
    Grow(restPose_, boneNames_.size());
    const AnimPose& rest = restPose_;
    out.SetTo(rest);
    if (!controller_)
        return;
    for (size_t l = 0; l < layers_.size(); ++l) {
        const LayerRun& run = layers_[l];
        const int layer = static_cast<int>(l);
        const float weight = l == 0 ? 1.0f : run.weight;
        if (weight <= 0.0f)
            continue;
        // A copy, so showing the default state before the first Update does not start the layer.
        Slot current = run.current;
        if (!run.started)
            current.state = controller_->layers[l].defaultState;
        // A bone a higher layer's state leaves alone shows the layers below.
        const AnimPose& base = l == 0 ? rest : out;
        SampleSlot(layer, current, base, layerPose_);
        if (run.inTransition) {
            // Both ends are sampled over the same base, because out does not change until the
            // layer is finished. At 0.1 s into a 0.4 s blend, w is 0.25.
            SampleSlot(layer, run.next, base, nextPose_);
            const float w = run.transitionDuration > 0.0f ? run.transitionElapsed / run.transitionDuration : 1.0f;
            layerPose_.BlendTowards(nextPose_, w, false);
        }
        if (l == 0) {
            out = layerPose_;
            continue;
        }
        const auto& mask = controller_->layers[l].mask;
        // An empty mask lets all bones through; otherwise bones not listed by name lose their
        // written marks before the layer is blended onto out.
        if (!mask.empty()) {
            for (size_t b = 0; b < layerPose_.size(); ++b)
                if (std::find(mask.begin(), mask.end(), boneNames_[b]) == mask.end())
                    layerPose_.written[b] = 0;
        }
        out.BlendTowards(layerPose_, weight, true);
    }
}

} // namespace engine
