#include "ui/AnimationTimeOffset.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/animation/Animator.h"
#include "engine/base/Random.h"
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
    float t = randomTime ? engine::Random::Range(0.0f, 1.0f) : time;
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
