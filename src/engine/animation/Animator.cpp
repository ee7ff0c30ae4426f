/*
 * Connects the state machine to the scene: one shared frame system steps the enabled animators,
 * and each step runs the machine and then writes its pose to the bone transforms. The machine
 * calls back during its step, and those calls are passed on to state behaviours and to the
 * object's components. Such a call may swap the controller or destroy the object, so the code
 * compares the machine's generation before and after. Bones are bound lazily: setting a controller
 * resets boundVersion_, and the next ApplyPose finds the transforms and records their rest
 * placement.
 */
#include "engine/animation/Animator.h"

#include "engine/scene/Engine.h"
#include "engine/scene/EngineSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/scene/Transform.h"

#include <algorithm>

namespace engine {

namespace {

// Steps every enabled animator once a frame, after the Update hooks and tasks.
class AnimatorFrameSystem final : public EngineSystem {
public:
    std::vector<Animator*> animators;
    bool registered = false;

    // Registers the system once. OnShutdown clears the flag, so the next animator to wake adds it
    // again.
    void Ensure()
    {
        if (!registered) {
            Engine::AddSystem(this);
            registered = true;
        }
    }
    void OnUpdate(float deltaTime) override
    {
        const auto list = animators; // an animator may switch others off while it steps
        for (Animator* a : list) {
            // Looks the pointer up in the live list before using it. An animator that was disabled
            // or destroyed earlier in this pass has removed itself and is skipped without being
            // dereferenced.
            if (std::find(animators.begin(), animators.end(), a) == animators.end())
                continue;
            a->Update(a->updateMode == Animator::UpdateMode::UnscaledTime ? Time::UnscaledDeltaTime() : deltaTime);
        }
    }
    void OnShutdown() override { registered = false; }
};

AnimatorFrameSystem& System()
{
    static AnimatorFrameSystem system;
    return system;
}

// Searches depth first, the root included. With duplicate names, a match deep below the first
// child wins over a direct second child.
Transform* FindBone(Transform* root, std::string_view name)
{
    if (root->gameObject()->name() == name)
        return root;
    for (size_t i = 0; i < root->childCount(); ++i)
        if (Transform* found = FindBone(root->GetChild(i), name))
            return found;
    return nullptr;
}

// Known by name to templates.
const bool registeredByName = (ComponentRegistry::Register<Animator>("Animator"), true);

} // namespace

void Animator::RegisterFields(ComponentFields<Animator>& f)
{
    f.Field("controller", &Animator::controllerField_).Field("updateMode", &Animator::updateMode);
}

Animator::Animator() { machine_.SetListener(this); }

// The frame system holds plain pointers, so this one must be gone before the object is.
Animator::~Animator() { std::erase(System().animators, this); }

void Animator::SetController(AnimatorControllerRef controller)
{
    overrides_.reset();
    controllerField_ = controller;
    // The machine must have the controller before MakeBehaviours, which reads it from there. The
    // all-ones version set afterwards marks the bones as unbound, so ApplyPose binds them from
    // scratch.
    machine_.SetController(std::move(controller));
    MakeBehaviours();
    boundVersion_ = ~uint64_t(0);
}

void Animator::SetController(std::shared_ptr<AnimatorOverrideController> overrides)
{
    if (!overrides) {
        SetController(AnimatorControllerRef());
        return;
    }
    // Has to be compared before the machine takes the override, which changes its controller. With
    // the same base the behaviours are kept, including their own state and those added in code.
    const bool sameBase = overrides->baseController() == machine_.controller();
    overrides_ = overrides;
    controllerField_ = overrides->baseController();
    machine_.SetOverrideController(std::move(overrides));
    if (!sameBase)
        MakeBehaviours();
    boundVersion_ = ~uint64_t(0);
}

std::string Animator::GetLayerName(int layer) const
{
    const auto& c = machine_.controller();
    if (!c || layer < 0 || static_cast<size_t>(layer) >= c->layers.size())
        return {};
    return c->layers[static_cast<size_t>(layer)].name;
}

int Animator::GetLayerIndex(std::string_view name) const
{
    const auto& c = machine_.controller();
    return c ? c->FindLayer(name) : -1;
}

// Builds lists indexed by layer and then state, the same shape as the controller, so state infos
// can index them. A behaviour that cannot be created is logged and left out; the rest still work.
void Animator::MakeBehaviours()
{
    behaviours_.clear();
    const auto& c = machine_.controller();
    if (!c)
        return;
    behaviours_.resize(c->layers.size());
    for (size_t l = 0; l < c->layers.size(); ++l) {
        const auto& states = c->layers[l].states;
        behaviours_[l].resize(states.size());
        for (size_t s = 0; s < states.size(); ++s) {
            for (const auto& settings : states[s].behaviours) {
                std::string error;
                if (auto b = AnimatorStateBehaviour::Create(settings, &error))
                    behaviours_[l][s].push_back(std::move(b));
                else
                    Log::Warning("animator on \"" + name() + "\", state \"" + states[s].name + "\": " + error);
            }
        }
    }
}

// Takes ownership: on false the behaviour is destroyed with the argument.
bool Animator::AddStateBehaviour(int layer, std::string_view stateName, std::unique_ptr<AnimatorStateBehaviour> behaviour)
{
    const auto& c = machine_.controller();
    if (!c || !behaviour)
        return false;
    const int state = c->FindState(layer, stateName);
    if (state < 0)
        return false;
    behaviours_[static_cast<size_t>(layer)][static_cast<size_t>(state)].push_back(std::move(behaviour));
    return true;
}

template <class Fn>
void Animator::ForBehaviours(const AnimatorStateInfo& state, Fn&& fn)
{
    if (state.layer < 0 || static_cast<size_t>(state.layer) >= behaviours_.size())
        return;
    auto& layer = behaviours_[static_cast<size_t>(state.layer)];
    if (state.stateIndex < 0 || static_cast<size_t>(state.stateIndex) >= layer.size())
        return;
    // A behaviour may swap the controller (and so these lists) while it runs.
    const uint64_t generation = machine_.generation();
    auto& list = layer[static_cast<size_t>(state.stateIndex)];
    // Goes by index and reads the size on each round, so a behaviour added to this state while the
    // loop runs is called too. Once the generation changes, list may refer to freed storage and
    // must not be touched.
    for (size_t i = 0; i < list.size(); ++i) {
        fn(*list[i]);
        if (machine_.generation() != generation)
            return;
    }
}

void Animator::OnStateEnter(const AnimatorStateInfo& state)
{
    ForBehaviours(state, [&](AnimatorStateBehaviour& b) { b.OnStateEnter(*this, state, state.layer); });
}

void Animator::OnStateUpdate(const AnimatorStateInfo& state)
{
    ForBehaviours(state, [&](AnimatorStateBehaviour& b) { b.OnStateUpdate(*this, state, state.layer); });
}

void Animator::OnStateExit(const AnimatorStateInfo& state)
{
    ForBehaviours(state, [&](AnimatorStateBehaviour& b) { b.OnStateExit(*this, state, state.layer); });
}

void Animator::OnAnimationEvent(const AnimationEvent& event, const AnimatorStateInfo& state)
{
    // A result above zero means some component handled the event. The warning set is not cleared
    // on a controller change, so each name is reported once in the animator's lifetime.
    if (gameObject()->SendMessage(event.functionName) > 0)
        return;
    // Told once per operation name, so a looping clip does not flood the log.
    if (unheardEvents_.insert(event.functionName).second)
        Log::Warning("animation event \"" + event.functionName + "\" in state \"" + state.name + "\" on \"" + name() +
                     "\" has no receiver");
}

// Fills bones_ and rest_ in the order of the machine's bone names. A name with no object keeps an
// empty reference, which ApplyPose skips. The rest pose is read from the live transforms, so
// whatever placement they have at the time of the call becomes the rest.
void Animator::Rebind()
{
    const auto& names = machine_.boneNames();
    bones_.assign(names.size(), Ref<Transform>());
    rest_.Reset(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        Transform* bone = FindBone(transform(), names[i]);
        if (!bone)
            continue;
        bones_[i] = Ref<Transform>(bone);
        rest_.positions[i] = bone->localPosition();
        rest_.rotations[i] = bone->localRotation();
        rest_.scales[i] = bone->localScale();
    }
    boundVersion_ = machine_.bindingVersion();
}

void Animator::ApplyPose()
{
    if (boundVersion_ != machine_.bindingVersion()) {
        if (boundVersion_ == ~uint64_t(0)) {
            Rebind();
        } else {
            // New bones from an override: keep the rest of the known ones.
            const size_t known = bones_.size();
            // By now the known bones stand in an animated pose, which Rebind would record as their
            // rest. Copying the old values back by index relies on new names being appended after
            // the known ones.
            AnimPose keep = rest_;
            Rebind();
            for (size_t i = 0; i < known && i < rest_.size(); ++i) {
                rest_.positions[i] = keep.positions[i];
                rest_.rotations[i] = keep.rotations[i];
                rest_.scales[i] = keep.scales[i];
            }
        }
    }
    machine_.EvaluatePose(rest_, pose_);
    const auto& channels = machine_.boneChannels();
    for (size_t i = 0; i < bones_.size() && i < pose_.size(); ++i) {
        Transform* bone = bones_[i].Get();
        if (!bone)
            continue;
        // Only channels marked for the bone are written, so a bone animated in rotation alone
        // keeps a position set by other code.
        const uint8_t c = i < channels.size() ? channels[i] : 0;
        if (c & AnimPose::POSITION)
            bone->SetLocalPosition(pose_.positions[i]);
        if (c & AnimPose::ROTATION)
            bone->SetLocalRotation(pose_.rotations[i]);
        if (c & AnimPose::SCALE)
            bone->SetLocalScale(pose_.scales[i]);
    }
}

// Without a controller the bones are left alone. After a swap during the step no pose is applied;
// the new controller poses the bones on the next step.
void Animator::Update(float deltaTime)
{
    if (!machine_.controller())
        return;
    const uint64_t generation = machine_.generation();
    machine_.Update(deltaTime);
    // A receiver may have destroyed this object or swapped the controller.
    if (IsDestroyPending() || machine_.generation() != generation || !machine_.controller())
        return;
    ApplyPose();
}

void Animator::Awake()
{
    System().Ensure();
    // A template fills only the field, so the controller is started here. If code has already set
    // the same one, the check avoids restarting it.
    if (controllerField_ && machine_.controller() != controllerField_)
        SetController(controllerField_);
}

void Animator::OnEnable()
{
    auto& all = System().animators;
    // Guards against a second entry, which would step the animator twice a frame.
    if (std::find(all.begin(), all.end(), this) == all.end())
        all.push_back(this);
}

void Animator::OnDisable() { std::erase(System().animators, this); }

void Animator::OnDestroy() { std::erase(System().animators, this); }

} // namespace engine
