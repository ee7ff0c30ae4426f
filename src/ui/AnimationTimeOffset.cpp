#include "ui/AnimationTimeOffset.h"

#include <random>

#include "engine/scene/ComponentRegistry.h"
#include "engine/animation/Animator.h"
#include "engine/scene/GameObject.h"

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
    // Its own draws: the stride offsets of a crowd coming and going leave
    // the draws of the world's other random choices where they were.
    static std::minstd_rand strides(20915u);
    float t = randomTime ? std::uniform_real_distribution<float>(0.0f, 1.0f)(strides) : time;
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
