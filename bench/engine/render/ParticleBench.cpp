// Cost of the CPU particles per frame: an ambient emitter of 1000 live
// particles stepped by 1/60 s, and its camera-facing quads rebuilt for one
// camera (what every particle renderer does once per camera per frame).

#include <benchmark/benchmark.h>

#include "engine/render/ParticleSystem.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/RenderView.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

namespace {

engine::ParticleSystem* Weather()
{
    auto* go = engine::GameObject::Create("Weather");
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    // Clears the new system first, so that the particles measured come from the Emit call below.
    ps->Stop(engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    ps->main.maxParticles = 1000;
    // At 1/60 s a step, a particle lasts about 60,000 steps before the live count starts to fall.
    ps->main.startLifetime = 1000.0f;
    ps->main.gravityModifier = 0.1f;
    ps->main.simulationSpace = engine::ParticleSystemSimulationSpace::World;
    ps->shape.shapeType = engine::ParticleSystemShapeType::Box;
    ps->shape.scale = {40, 20, 40};
    ps->velocityOverLifetime.enabled = true;
    ps->velocityOverLifetime.x = engine::MinMaxValue(-0.5f, 0.5f);
    // With the rate at zero, Emit is the one source of particles. Its burst of 1000 just fills
    // maxParticles, which has to be raised along with it.
    ps->emission.rateOverTime = 0.0f;
    ps->Emit(1000);
    return ps;
}

void BM_ParticleStep(benchmark::State& state)
{
    engine::Engine::Init();
    engine::ParticleSystem* ps = Weather();
    for (auto _ : state) {
        ps->Simulate(1.0f / 60.0f);
        benchmark::DoNotOptimize(ps->particleCount());
    }
    // Items are particles, not steps: 100 steps with 1000 live particles count as 100,000.
    state.SetItemsProcessed(state.iterations() * ps->particleCount());
    engine::Engine::Shutdown();
}
BENCHMARK(BM_ParticleStep);

void BM_ParticleQuads(benchmark::State& state)
{
    engine::Engine::Init();
    engine::ParticleSystem* ps = Weather();
    engine::RenderView view;
    view.position = {0, 2, -30};
    engine::Mesh quads;
    // Nothing is simulated in this loop, so each pass rebuilds the quads of the same particles
    // into the same mesh.
    for (auto _ : state) {
        engine::ParticleSystemRenderer::BuildQuads(*ps, engine::ParticleSystemRenderMode::Billboard, 2.0f, 0.0f, view, quads);
        benchmark::DoNotOptimize(quads.vertexCount());
    }
    state.SetItemsProcessed(state.iterations() * ps->particleCount());
    engine::Engine::Shutdown();
}
BENCHMARK(BM_ParticleQuads);

} // namespace
