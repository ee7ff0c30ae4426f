#include "ui/AnimationTimeOffset.h"

#include <cmath>

#include <glm/vec3.hpp>

#include "engine/scene/ComponentRegistry.h"
#include "engine/animation/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

namespace {
// The world's templates place it by name.
const bool registered = (engine::ComponentRegistry::Register<AnimationTimeOffset>("AnimationTimeOffset"), true);
} // namespace

void AnimationTimeOffset::RegisterFields(engine::ComponentFields<AnimationTimeOffset>& f)
{
    f.Field("randomTime", &AnimationTimeOffset::randomTime);
    f.Field("playbackSpeed", &AnimationTimeOffset::playbackSpeed);
    f.Field("layerIndex", &AnimationTimeOffset::layerIndex);
    f.Field("time", &AnimationTimeOffset::time);
    f.Field("stateName", &AnimationTimeOffset::stateName);
}

void AnimationTimeOffset::Awake()
{
    animator_ = GetComponent<engine::Animator>();
}

void AnimationTimeOffset::PlayFromOffset()
{
    if (!animator_)
        return;
    // The random point is drawn from where the object stands: the same
    // walker on the same course starts its stride alike in a run and in its
    // replay, and the world's other random choices keep their draws.
    float t = time;
    if (randomTime) {
        const glm::vec3 p = transform()->position();
        const float h = std::sin(p.x * 12.9898f + p.y * 4.1414f + p.z * 78.233f) * 43758.5453f;
        t = h - std::floor(h);
    }
    animator_->Play(stateName, layerIndex, t);
}

void AnimationTimeOffset::OnEnable()
{
    PlayFromOffset();
}

void AnimationTimeOffset::Start()
{
    PlayFromOffset();
    if (animator_)
        animator_->SetSpeed(playbackSpeed);
}

} // namespace korvan
