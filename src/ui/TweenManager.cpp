/*
 * Runs the playing tweens from three engine callbacks, each walking the list of its own update
 * type. Play makes sure a manager exists and links a node in; Stop unlinks it using the handle
 * that Play returned. The lists may change while a walk is running, so removed nodes are flagged
 * and keep their forward link. Nodes hold plain tween pointers, so a tween must be stopped before
 * it is destroyed.
 */
#include "ui/TweenManager.h"

#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"

namespace korvan {

TweenManager* TweenManager::instance_ = nullptr;

TweenManager& TweenManager::EnsureInstance()
{
    if (instance_)
        return *instance_;
    // A manager already in the scene is adopted before one is created; extra ones are destroyed
    // with their objects.
    auto managers = engine::GameObject::FindObjectsOfType<TweenManager>(true);
    if (!managers.empty()) {
        instance_ = managers.front();
        for (size_t i = 1; i < managers.size(); ++i)
            engine::Object::Destroy(managers[i]->gameObject());
    } else {
        auto* go = engine::GameObject::Create("TweenManager");
        auto* made = go->AddComponent<TweenManager>();
        instance_ = made;
    }
    engine::Object::DontDestroyOnLoad(instance_->gameObject());
    return *instance_;
}

void TweenManager::Awake()
{
    // The test passes while instance_ is null, as it is until AddComponent returns in
    // EnsureInstance; only a later rival removes itself.
    if (instance_ && instance_ != this)
        engine::Object::Destroy(gameObject());
}

void TweenManager::OnDestroy()
{
    if (instance_ == this)
        instance_ = nullptr;
    for (auto& [type, head] : startNodes_) {
        // Unlink the chain so that the nodes still held by tweens free alone.
        for (auto node = head; node;) {
            // Flagged so that a later Stop with this handle returns without touching the links.
            node->removed = true;
            auto next = std::move(node->next);
            node->prev.reset();
            node = std::move(next);
        }
    }
    startNodes_.clear();
}

std::shared_ptr<TweenNode> TweenManager::Play(BaseTween& tween)
{
    TweenManager& manager = EnsureInstance();
    auto node = std::make_shared<TweenNode>();
    node->tween = &tween;
    // Copied so that Stop finds the right list even if the tween's updateType changes while it
    // plays.
    node->updateType = tween.updateType;
    // Inserting at the head puts a tween started during a walk of the same list behind the walk,
    // so it gets its first step in the next one.
    auto& head = manager.startNodes_[tween.updateType];
    if (head) {
        head->prev = node;
        node->next = head;
    }
    head = node;
    return node;
}

void TweenManager::Stop(const std::shared_ptr<TweenNode>& node)
{
    if (!instance_ || !node || node->removed)
        return;
    node->removed = true;
    auto prev = node->prev.lock();
    // For a list C, B, A, stopping B links C to A and A back to C, while B still points to A.
    auto& head = instance_->startNodes_[node->updateType];
    if (head == node)
        head = node->next;
    if (prev)
        prev->next = node->next;
    if (node->next)
        node->next->prev = prev;
    node->prev.reset();
    // `next` stays: a walk standing on this node still finds its successor.
}

size_t TweenManager::PlayingCount(BaseTween::UpdateType type) const
{
    size_t n = 0;
    auto found = startNodes_.find(type);
    for (auto node = found == startNodes_.end() ? nullptr : found->second; node; node = node->next)
        ++n;
    return n;
}

void TweenManager::Walk(BaseTween::UpdateType type, float gameDelta, float realDelta)
{
    auto found = startNodes_.find(type);
    if (found == startNodes_.end())
        return;
    std::shared_ptr<TweenNode> node = found->second;
    while (node) {
        // Read the successor first: the tween may take itself out.
        std::shared_ptr<TweenNode> next = node->next;
        // Checked again here because a node may be held after it has left the list.
        if (!node->removed) {
            BaseTween* tween = node->tween;
            tween->UpdateTween(tween->ignoreTimeScale ? realDelta : gameDelta);
        }
        // A successor taken out meanwhile is skipped, and its own next followed.
        while (next && next->removed)
            next = next->next;
        node = std::move(next);
        // Tested after each step because a tween's update can destroy the manager; from there on
        // no member may be used.
        if (!instance_)
            return; // the manager went away during the walk
    }
}

void TweenManager::Update()
{
    Walk(BaseTween::UpdateType::Frame, engine::Time::DeltaTime(), engine::Time::UnscaledDeltaTime());
}

void TweenManager::LateUpdate()
{
    Walk(BaseTween::UpdateType::AfterFrame, engine::Time::DeltaTime(), engine::Time::UnscaledDeltaTime());
}

void TweenManager::FixedUpdate()
{
    float step = engine::Time::FixedDeltaTime();
    float scale = engine::Time::TimeScale();
    // Undoes the time scale for tweens that ignore it: a step of 0.02 at scale 0.5 is 0.04 real
    // seconds. A zero scale gives 0 instead of a division by zero.
    Walk(BaseTween::UpdateType::PhysicsStep, step, scale > 0.0f ? step / scale : 0.0f);
}

} // namespace korvan
