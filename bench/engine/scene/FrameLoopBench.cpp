// Cost of the frame loop: per empty frame, and per hook call with 10,000
// objects carrying 3 components each.

#include <benchmark/benchmark.h>

#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"

namespace {

// Shared by every Busy type and never reset, so a reader takes the difference between two
// readings. It is a plain counter with no locking, which relies on the hooks running one at a
// time.
uint64_t sink = 0;

// N is not used in the body. It makes Busy<0>, Busy<1> and Busy<2> three separate types, so an
// object carries three different components instead of one type three times.
template <int N>
class Busy : public engine::Component {
public:
    void FixedUpdate() override { ++sink; }
    void Update() override { ++sink; }
    void LateUpdate() override { ++sink; }
};

void Begin()
{
    engine::Engine::Init();
    // One fixed step per frame of the stepped clock.
    engine::Time::SetFixedDeltaTime(1.0f / 60.0f);
}

void BM_EmptyFrame(benchmark::State& state)
{
    Begin();
    for (auto _ : state)
        engine::Engine::Step();
    // kIsRate divides the count by the elapsed time and kInvert flips the result, which gives
    // seconds per frame instead of frames per second.
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    engine::Engine::Shutdown();
}
BENCHMARK(BM_EmptyFrame);

void BM_FrameLoop10kObjects3Components(benchmark::State& state)
{
    Begin();
    constexpr int OBJECTS = 10000;
    for (int i = 0; i < OBJECTS; ++i) {
        engine::GameObject* go = engine::GameObject::Create("Object");
        go->AddComponent<Busy<0>>();
        go->AddComponent<Busy<1>>();
        go->AddComponent<Busy<2>>();
    }
    engine::Engine::Step(); // Start hooks
    // Read after the untimed first step, so the hooks that step ran are left out of the count.
    const uint64_t before = sink;
    for (auto _ : state)
        engine::Engine::Step();
    // With one fixed step per frame, 10,000 objects with 3 components and 3 hooks each give 90,000
    // calls a frame.
    const double hooks = static_cast<double>(sink - before);
    state.counters["hooks_per_frame"] = hooks / static_cast<double>(state.iterations());
    state.counters["per_hook"] = benchmark::Counter(hooks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    engine::Engine::Shutdown();
}
BENCHMARK(BM_FrameLoop10kObjects3Components)->Unit(benchmark::kMillisecond);

// Creating and destroying the same population, for scale.
void BM_CreateAndDestroy10kObjects(benchmark::State& state)
{
    Begin();
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            engine::GameObject* go = engine::GameObject::Create("Object");
            go->AddComponent<Busy<0>>();
            go->AddComponent<Busy<1>>();
            go->AddComponent<Busy<2>>();
            engine::Object::Destroy(go);
        }
        // Runs inside the timed loop, so each iteration also pays for the frame that follows
        // 10,000 Destroy calls.
        engine::Engine::Step();
    }
    engine::Engine::Shutdown();
}
BENCHMARK(BM_CreateAndDestroy10kObjects)->Unit(benchmark::kMillisecond);

} // namespace
