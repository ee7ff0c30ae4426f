// Cost of the tween manager: one frame's walk over n playing tweens (100 to
// 10,000) among n idle ones, which the walk must never visit; and starting
// and stopping one tween while n others play, which must not grow with n.

#include <benchmark/benchmark.h>

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "ui/BaseTween.h"
#include "ui/TweenManager.h"

namespace {

class CountingTween : public korvan::BaseTween {
public:
    float last = 0.0f;
    void Apply(float value) override { last = value; }
};

CountingTween* MakeTween(korvan::TweenMode mode)
{
    auto* t = engine::GameObject::Create("tween")->AddComponent<CountingTween>();
    t->playOnAwake = false;
    t->mode = mode;
    t->duration = 2.0f;
    return t;
}

void BM_TweenFrame(benchmark::State& state)
{
    engine::Engine::Init();
    const auto n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        MakeTween(korvan::TweenMode::PingPong)->Play();
        MakeTween(korvan::TweenMode::Once); // idle
    }
    engine::Engine::Step();
    for (auto _ : state)
        engine::Engine::Step();
    state.SetItemsProcessed(state.iterations() * n);
    engine::Engine::Shutdown();
}
BENCHMARK(BM_TweenFrame)->Arg(100)->Arg(1000)->Arg(10000);

void BM_TweenStartStop(benchmark::State& state)
{
    engine::Engine::Init();
    const auto n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i)
        MakeTween(korvan::TweenMode::Loop)->Play();
    CountingTween* probe = MakeTween(korvan::TweenMode::Once);
    for (auto _ : state) {
        probe->Play();
        probe->Stop();
    }
    engine::Engine::Shutdown();
}
BENCHMARK(BM_TweenStartStop)->Arg(100)->Arg(10000);

} // namespace
