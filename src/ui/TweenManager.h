#pragma once

#include <map>
#include <memory>

#include "engine/scene/Component.h"
#include "ui/BaseTween.h"

namespace korvan {

// One playing tween in its update phase's list.
struct TweenNode {
    BaseTween* tween = nullptr;
    BaseTween::UpdateType updateType = BaseTween::UpdateType::Frame;
    std::shared_ptr<TweenNode> next;
    std::weak_ptr<TweenNode> prev;
    // Taken out of its list (a walk that already holds it skips it).
    bool removed = false;
};

// Steps the playing tweens: one doubly linked list per update phase, so
// that starting and stopping are constant time and only playing tweens are
// visited. The one manager lives on an object kept across scene loads,
// made on the first Play.
class TweenManager : public engine::Component {
public:
    static TweenManager* instance() { return instance_; }

    // Registers a tween at the head of its update type's list.
    static std::shared_ptr<TweenNode> Play(BaseTween& tween);
    // Takes the node out of its list; nothing without a manager.
    static void Stop(const std::shared_ptr<TweenNode>& node);

    // The number of nodes in a phase's list (diagnostics and tests).
    size_t PlayingCount(BaseTween::UpdateType type) const;

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    static TweenManager& EnsureInstance();
    void Walk(BaseTween::UpdateType type, float gameDelta, float realDelta);

    std::map<BaseTween::UpdateType, std::shared_ptr<TweenNode>> startNodes_;
    static TweenManager* instance_;
};

} // namespace korvan
