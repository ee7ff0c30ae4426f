// Cost of the physics world in a course-like scene: 500 static boxes along a
// street, 20 dynamic bodies kept tumbling, and a character controller riding
// through at 17.5 units per second. Per fixed step of 1/30 s (with the two
// controller moves of the 1/60 s substeps in it), per controller move and per
// query of the kinds the rider and the traffic ask every substep.

#include <array>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/base/SeededRandom.h"
#include "engine/physics/SphereCollider.h"
#include "engine/base/Time.h"
#include "engine/scene/Transform.h"

namespace {

constexpr float FIXED_STEP = 1.0f / 30.0f;
constexpr float SUBSTEP = 1.0f / 60.0f;
constexpr float SPEED = 17.5f;
// The rider's own layer, which its probes leave out.
constexpr int RIDER_LAYER = 8;
// Every bit but bit 8 is set, so a query with this mask passes over the rider, whose own capsule
// surrounds the points the queries start from.
constexpr int WORLD_MASK = ~(1 << RIDER_LAYER);

// Plain pointers to objects the engine holds, so they must not be used after Engine::Shutdown. The
// step count drives both the rider's weave and the rethrowing of the bodies.
struct Scene {
    engine::PhysicsWorld* world = nullptr;
    engine::CharacterController* rider = nullptr;
    std::vector<engine::Rigidbody*> bodies;
    int steps = 0;
};

// Builds the same scene on every call, thanks to the fixed seed. The static boxes go in first,
// because the loop that adds props stops on the world's collider count and must not count the
// bodies.
Scene Build() {
    engine::Engine::Init();
    engine::Time::SetFixedDeltaTime(FIXED_STEP);
    engine::SeededRandom rng(7);
    Scene scene;
    auto box = [](const glm::vec3& p, const glm::vec3& size) {
        engine::GameObject* go = engine::GameObject::Create("Static");
        go->transform()->SetPosition(p);
        go->AddComponent<engine::BoxCollider>()->SetSize(size);
        return go;
    };
    // The road in 50-unit pieces, kerbs, and props either side.
    for (int i = 0; i < 40; ++i) {
        const float z = 50.0f * static_cast<float>(i);
        box({0, -0.5f, z + 25.0f}, {12, 1, 50});
        box({-6.5f, 0.1f, z + 25.0f}, {1, 0.2f, 50});
        box({6.5f, 0.1f, z + 25.0f}, {1, 0.2f, 50});
    }
    // The world pointer starts null, so one prop is added before the world is first asked for.
    // With 40 x 3 = 120 road and kerb boxes in place, 380 props bring the count to 500.
    while (scene.world == nullptr || scene.world->colliderCount() < 500) {
        const float side = rng.Next(2) == 0 ? -1.0f : 1.0f;
        const float z = static_cast<float>(rng.NextDouble()) * 2000.0f;
        box({side * (7.5f + static_cast<float>(rng.NextDouble()) * 6.0f), 1.0f, z},
            {0.5f + static_cast<float>(rng.NextDouble()), 2.0f, 0.5f + static_cast<float>(rng.NextDouble())});
        scene.world = engine::PhysicsWorld::All().front();
    }
    for (int i = 0; i < 20; ++i) {
        engine::GameObject* go = engine::GameObject::Create("Body");
        // Four layers of five: i % 5 sets x from -4 to 4 and i / 5 sets the height from 1 to 4.
        // Body 7, for example, starts at x = 0, y = 2.
        go->transform()->SetPosition({-4.0f + static_cast<float>(i % 5) * 2.0f, 1.0f + static_cast<float>(i / 5), 30.0f});
        if (i % 2 == 0) {
            go->AddComponent<engine::BoxCollider>()->SetSize({0.6f, 0.6f, 0.6f});
        } else {
            go->AddComponent<engine::SphereCollider>()->SetRadius(0.35f);
        }
        scene.bodies.push_back(go->AddComponent<engine::Rigidbody>());
    }
    engine::GameObject* rider = engine::GameObject::Create("Rider");
    rider->transform()->SetPosition({0, 0.02f, 0});
    rider->SetLayer(RIDER_LAYER);
    scene.rider = rider->AddComponent<engine::CharacterController>();
    scene.rider->SetCenter({0, 1, 0});
    return scene;
}

// The rider weaves along the road; the bodies are thrown up again now and
// then so that they never fall asleep.
void Ride(Scene& scene) {
    const float t = static_cast<float>(scene.steps) * SUBSTEP;
    // One move goes 17.5 / 60, about 0.29 units, forward. The 0.05 downward is a distance per
    // move, not a speed, and keeps the rider pressed to the road. Both calls in one Advance see
    // the same step count and so the same sideways move.
    const glm::vec3 move(std::sin(t * 0.7f) * 1.0f * SUBSTEP, -0.05f, SPEED * SUBSTEP);
    scene.rider->Move(move);
    // The road ends at z = 2000, so going back to the start at 1900 keeps the rider on it however
    // many iterations run. Unhindered, that is about every 6,500 moves.
    if (scene.rider->transform()->position().z > 1900.0f) {
        scene.rider->transform()->SetPosition({0, 0.02f, 0});
    }
}

// Two moves of 1/60 s come before one world step of 1/30 s, so the rider and the bodies cover the
// same simulated time.
void Advance(Scene& scene) {
    Ride(scene);
    Ride(scene);
    // True at step 0 as well, then every 90 steps, or 3 s. The rider covers up to 52.5 units in
    // that time, so the bodies are put back 8 units ahead of it instead of being left behind.
    if (scene.steps % 90 == 0) {
        const glm::vec3 at = scene.rider->transform()->position();
        for (size_t i = 0; i < scene.bodies.size(); ++i) {
            engine::Rigidbody* rb = scene.bodies[i];
            rb->SetPosition(at + glm::vec3(-4.0f + static_cast<float>(i % 5) * 2.0f, 1.0f + static_cast<float>(i / 5), 8.0f));
            rb->SetVelocity({0, 3, -2});
        }
    }
    scene.world->Step(FIXED_STEP);
    ++scene.steps;
}

void BM_PhysicsFixedStep(benchmark::State& state) {
    Scene scene = Build();
    // Two simulated seconds give the bodies time to fall and touch things before the timing
    // starts.
    for (int i = 0; i < 60; ++i) {
        Advance(scene);
    }
    for (auto _ : state) {
        Advance(scene);
    }
    // The rate is iterations per second and the inversion turns it into seconds per step: 500
    // steps in 0.1 s show as 0.0002 s.
    state.counters["per_step"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["contacts"] = static_cast<double>(scene.world->contactPairCount());
    engine::Engine::Shutdown();
}
BENCHMARK(BM_PhysicsFixedStep)->Unit(benchmark::kMicrosecond);

void BM_ControllerMove(benchmark::State& state) {
    Scene scene = Build();
    for (auto _ : state) {
        Ride(scene);
        // Advance is not used here, so the count is raised by hand; otherwise the sine would stay
        // at zero and the rider would never weave. The world is not stepped, so the bodies rest
        // where Build put them.
        ++scene.steps;
    }
    engine::Engine::Shutdown();
}
BENCHMARK(BM_ControllerMove)->Unit(benchmark::kMicrosecond);

void BM_GroundRay(benchmark::State& state) {
    Scene scene = Build();
    // One step settles the rider and throws the bodies near it. Nothing moves after that, so every
    // pass asks the same question.
    Advance(scene);
    const glm::vec3 at = scene.rider->transform()->position() + glm::vec3(0, 1, 0);
    engine::RaycastHit hit;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::Physics::Raycast(at, {0, -1, 0}, hit, 6.0f, WORLD_MASK));
    }
    engine::Engine::Shutdown();
}
BENCHMARK(BM_GroundRay)->Unit(benchmark::kMicrosecond);

void BM_HitScanCapsuleCast(benchmark::State& state) {
    Scene scene = Build();
    Advance(scene);
    const glm::vec3 at = scene.rider->transform()->position();
    std::array<engine::RaycastHit, 10> results{};
    for (auto _ : state) {
        // The segment ends 0.5 and 1.5 above the rider's position, with radius 0.5, make a capsule
        // 2 units tall. It is cast 17.5 / 30, about 0.58 units: the way ridden in one fixed step.
        benchmark::DoNotOptimize(engine::Physics::CapsuleCastNonAlloc(at + glm::vec3(0, 0.5f, 0),
                                                                     at + glm::vec3(0, 1.5f, 0), 0.5f, {0, 0, 1},
                                                                     results, SPEED / 30.0f, WORLD_MASK));
    }
    engine::Engine::Shutdown();
}
BENCHMARK(BM_HitScanCapsuleCast)->Unit(benchmark::kMicrosecond);

void BM_OverlapSphere(benchmark::State& state) {
    Scene scene = Build();
    Advance(scene);
    const glm::vec3 at = scene.rider->transform()->position();
    std::array<engine::Collider*, 32> results{};
    for (auto _ : state) {
        // The results go into a fixed array, so at most 32 colliders come back however many lie
        // within 8 units.
        benchmark::DoNotOptimize(engine::Physics::OverlapSphereNonAlloc(at, 8.0f, results, WORLD_MASK));
    }
    engine::Engine::Shutdown();
}
BENCHMARK(BM_OverlapSphere)->Unit(benchmark::kMicrosecond);

} // namespace
