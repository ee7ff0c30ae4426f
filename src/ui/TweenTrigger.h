#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "ui/BaseTween.h"

namespace korvan {

// Restarts the tweens of a few objects when something touches this one,
// at most once per cooldown.
class TweenTrigger : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<TweenTrigger>& f);

    std::vector<engine::Ref<engine::Transform>> tweenTargets;
    float cooldown = 0.0f;
    float lastFireTime = 0.0f;

    const std::vector<engine::Ref<BaseTween>>& tweens() const { return tweens_; }

    void Fire();

    void Awake() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnCollisionEnter(const engine::Collision& collision) override;

private:
    std::vector<engine::Ref<BaseTween>> tweens_;
};

} // namespace korvan
