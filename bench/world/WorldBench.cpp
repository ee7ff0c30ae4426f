// Cost of what lives in the sections while the rider runs: 40 vehicles of
// four traffic spawners (lerping far away, on wheel physics near the rider),
// 200 coins with their attractors on the common spinner, the coin fly-in,
// and the particle effects of collected coins, over a ground slab, with the
// rider object riding down the middle at 10 units per second. Per frame at
// 60 frames per second, for traffic alone, pickups and particles alone, and
// everything together, each also reported as a share of the 16.7 ms budget.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/Global.h"
#include "course/GenerationRules.h"
#include "course/TriggerZone.h"
#include "course/WorldSection.h"
#include "engine/base/LayerMask.h"
#include "engine/base/Time.h"
#include "engine/io/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Spline.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"
#include "rider/Korvan.h"
#include "rider/Rider.h"
#include "world/CoinAttractor.h"
#include "world/CoinBlinger.h"
#include "world/FXManager.h"
#include "world/Pickup.h"
#include "world/PickupGlobalRotator.h"
#include "world/PickupManager.h"
#include "world/Vehicle.h"
#include "world/VehicleControlNode.h"
#include "world/VehicleSpawner.h"
#include "world/VehicleWheel.h"
#include "world/WorldComponents.h"

namespace {

// Measures whole engine frames of a small world made of a rider, a ground slab and, by choice,
// traffic, coins or both. World's constructor starts the engine, installs the static hooks that
// the world code calls, and builds the scene; its destructor takes all of that down, so each
// benchmark starts from the same state. Run builds one World, lets it settle for some frames, then
// clocks Frame, which moves the rider and steps the engine. The hooks hold pointers to the World
// and its rider, so a World must stay at one address while it lives.
constexpr float FRAME = 1.0f / 60.0f;
// World's constructor registers names for these numbers, so a change here reaches both the objects
// and the name table.
constexpr int KORVAN = 8, MAGNET = 10, VEHICLE = 14, PROPS = 13;

// Builds a vehicle from nothing and returns it still inactive; activating it is left to the
// caller. Collider, wheels and sensors are in place before the Rigidbody and then the Vehicle are
// added to the body.
engine::GameObject* VehicleProp(const std::string& name)
{
    engine::GameObject* root = engine::GameObject::Create(name);
    root->SetActive(false);
    engine::GameObject* body = engine::GameObject::Create("Body", root->transform());
    body->SetLayer(VEHICLE);
    body->transform()->SetLocalPosition({0.0f, 0.6f, 0.0f});
    engine::GameObject* collision = engine::GameObject::Create("Collision", body->transform());
    collision->SetLayer(VEHICLE);
    collision->transform()->SetLocalPosition({0.0f, 0.4f, 0.0f});
    collision->AddComponent<engine::BoxCollider>()->SetSize({1.8f, 1.0f, 4.0f});
    engine::GameObject::Create("LookAhead", body->transform())->transform()->SetLocalPosition({0.0f, 0.0f, 2.0f});
    engine::GameObject::Create("Mesh", body->transform());
    for (const char* sensor : {"BrakeSensor", "HornSensor"}) {
        engine::GameObject* s = engine::GameObject::Create(sensor, body->transform());
        // Centred 4 ahead with a length of 3, each sensor covers 2.5 to 5.5 in front of the body.
        // The collision box ends at 2, so the two do not overlap. Only the rider's layer is
        // detected.
        s->transform()->SetLocalPosition({0.0f, 0.4f, 4.0f});
        auto* c = s->AddComponent<engine::BoxCollider>();
        c->SetSize({1.6f, 1.0f, 3.0f});
        c->SetTrigger(true);
        s->AddComponent<korvan::TriggerZone>()->detectionLayer = engine::LayerMask(1 << KORVAN);
    }
    for (int i = 0; i < 4; ++i) {
        engine::GameObject* w = engine::GameObject::Create("Wheel" + std::to_string(i), body->transform());
        // Wheels 0 and 1 are the front pair, which steers, and odd numbers are on the right. With
        // the body at 0.6, a wheel's centre is 0.4 above the root, and its radius of 0.35 leaves
        // the bottom 0.05 above it.
        w->transform()->SetLocalPosition({i % 2 ? 0.8f : -0.8f, -0.2f, i < 2 ? 1.4f : -1.4f});
        auto* wc = w->AddComponent<engine::WheelCollider>();
        wc->radius = 0.35f;
        auto* vw = w->AddComponent<korvan::VehicleWheel>();
        vw->steeringWheel = i < 2;
    }
    auto* rb = body->AddComponent<engine::Rigidbody>();
    rb->SetMass(1200.0f);
    body->AddComponent<korvan::Vehicle>();
    return root;
}

struct World {
    korvan::Korvan* rider = nullptr;
    engine::Rigidbody* riderBody = nullptr;
    std::shared_ptr<korvan::GenerationRules> rules;
    int frame = 0;

    World(bool traffic, bool pickups)
    {
        engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
        korvan::Global::ResetCachesForTesting();
        engine::Engine::Options options;
        // Each Step advances the game by a sixtieth of a second however long it really takes, so a
        // slow machine simulates the same run. The physics interval is set to match.
        options.steppedDeltaTime = FRAME;
        engine::Engine::Init(options);
        engine::Time::SetFixedDeltaTime(FRAME);
        engine::LayerMask::SetLayerName(KORVAN, "Korvan");
        engine::LayerMask::SetLayerName(MAGNET, "PowerupCoinMagnet");
        engine::LayerMask::SetLayerName(VEHICLE, "Vehicle");
        engine::LayerMask::SetLayerName(PROPS, "Props");
        korvan::RegisterWorldComponents();
        korvan::InstallWorldHooks();

        engine::GameObject* ground = engine::GameObject::Create("Ground");
        // The slab's top is at y = 0 and it spans z from -100 to 900, which holds the 800 long
        // traffic paths and the last coin at 702.5.
        ground->transform()->SetPosition({0.0f, -0.5f, 400.0f});
        ground->AddComponent<engine::BoxCollider>()->SetSize({60.0f, 1.0f, 1000.0f});

        engine::GameObject* managers = engine::GameObject::Create("Managers");
        managers->AddComponent<korvan::PickupGlobalRotator>();
        managers->AddComponent<korvan::PickupManager>();
        managers->AddComponent<korvan::FXManager>();
        engine::GameObject* camera = engine::GameObject::Create("Camera");
        camera->SetTag("MainCamera");
        camera->AddComponent<engine::Camera>();
        engine::GameObject::Create("Coins")->AddComponent<korvan::CoinBlinger>();

        engine::GameObject* go = engine::GameObject::Create("Player");
        // The player stays inactive until its body, rider components and collect volume are all
        // attached, and is then switched on as a whole.
        go->SetActive(false);
        go->SetLayer(KORVAN);
        go->transform()->SetPosition({0.0f, 0.5f, 0.0f});
        go->AddComponent<engine::SphereCollider>()->SetRadius(0.5f);
        engine::GameObject* body = engine::GameObject::Create("Body", go->transform());
        engine::GameObject::Create("MiddleSpine", body->transform())->transform()->SetLocalPosition({0, 1, 0});
        body->AddComponent<korvan::Rider>();
        rider = go->AddComponent<korvan::Korvan>();
        riderBody = go->AddComponent<engine::Rigidbody>();
        // Kinematic, so gravity and contacts do not move the rider; its place comes from Frame
        // alone.
        riderBody->SetKinematic(true);
        engine::GameObject* collect = engine::GameObject::Create("Collect", go->transform());
        collect->SetLayer(MAGNET);
        auto* volume = collect->AddComponent<engine::SphereCollider>();
        volume->SetRadius(1.5f);
        volume->SetTrigger(true);
        go->SetActive(true);
        korvan::Korvan* self = rider;
        korvan::Korvan::runKorvan.Set([self] { return self; });

        if (traffic) {
            rules = std::make_shared<korvan::GenerationRules>();
            rules->Parse("DrivingCars\n\t%1 Car_A\n\t%1 Car_B\n");
            // The lambda captures this and reads the rules member at each call, which is why the
            // destructor resets the spawner's statics before the members go.
            korvan::VehicleSpawner::propRules.Set([this] { return rules; });
            korvan::VehicleSpawner::propRulesState.Set([] { return 0; });
            // Every request builds a new vehicle, whatever the name, and the return hook below
            // does nothing, so there is no pool. The cost of building falls in whichever frame
            // asks for a vehicle.
            korvan::VehicleSpawner::takeProp.Set([](const std::string& name) { return VehicleProp(name); });
            korvan::VehicleSpawner::returnProp.Set([](engine::GameObject*) {});
            // A constant seed makes the traffic repeatable from run to run.
            korvan::VehicleSpawner::onGetSeed.Set([] { return 99; });
            for (int lane = 0; lane < 4; ++lane) {
                engine::GameObject* section = engine::GameObject::Create("Section");
                section->SetActive(false);
                auto* ws = section->AddComponent<korvan::WorldSection>();
                engine::GameObject* sp = engine::GameObject::Create("Spawner", section->transform());
                // The lanes lie at x = -9, -3, 3 and 9. The rider keeps to 0 with a radius of 0.5,
                // and a vehicle on the lane at 3 reaches in to 2.1, so traffic that holds its lane
                // passes without touching the rider.
                const float x = -9.0f + 6.0f * static_cast<float>(lane);
                engine::GameObject* path = engine::GameObject::Create("Path", sp->transform());
                path->AddComponent<engine::Spline>()->SetPoints({{x, 0, 0}, {x, 0, 400}, {x, 0, 800}});
                for (int n = 0; n < 10; ++n) {
                    engine::GameObject* node = engine::GameObject::Create("Node", sp->transform());
                    // Nodes run from z = 20 to 650, inside the path's 0 to 800. There are ten in a
                    // lane, as many as the spawner's limit of active vehicles, which gives 40 over
                    // the four lanes.
                    node->transform()->SetPosition({x, 0.0f, 20.0f + 70.0f * static_cast<float>(n)});
                    auto* c = node->AddComponent<korvan::VehicleControlNode>();
                    c->allowPrewarmSpawn = true;
                    c->respawnPoint = true;
                    c->targetVelocity = 8.0f;
                }
                sp->AddComponent<korvan::VehicleSpawner>()->maxActiveVehicles = 10;
                // The section is activated only when its path, nodes and spawner are complete, and
                // generated after that.
                section->SetActive(true);
                ws->Generate(lane);
            }
            // Updates are allowed once all four sections have been generated, so no lane gets a
            // head start.
            korvan::VehicleSpawner::bAllowUpdates = true;
        }
        if (pickups) {
            for (int i = 0; i < 200; ++i) {
                engine::GameObject* coin = engine::GameObject::Create("Coin");
                coin->SetLayer(PROPS);
                // Coins cycle through x = -1.5, 0 and 1.5, spaced 3.5 apart from z = 6. The
                // collect radius of 1.5 plus the coin's 0.5 reaches 2, so the outer rows come
                // within range of a rider in the middle.
                coin->transform()->SetPosition({(i % 3 - 1) * 1.5f, 0.5f, 6.0f + 3.5f * static_cast<float>(i)});
                auto* c = coin->AddComponent<engine::SphereCollider>();
                c->SetRadius(0.5f);
                c->SetTrigger(true);
                auto* p = coin->AddComponent<korvan::Pickup>();
                p->pickupType = "Coin";
                p->fx = "CoinBurst";
                coin->AddComponent<korvan::CoinAttractor>()->attractTime = 0.4f;
            }
        }
        // One step with the rider still at its start, before any frame is counted.
        engine::Engine::Step();
    }

    // The spawner's and the rider's hooks are cleared first, while the objects they point to still
    // exist; the engine is shut down next, and the tables that outlive it are emptied last.
    // Without this the next World would inherit their contents.
    ~World()
    {
        korvan::VehicleSpawner::ResetStatics();
        korvan::Korvan::runKorvan.Clear();
        korvan::UninstallWorldHooks();
        engine::Engine::Shutdown();
        engine::SceneManager::ClearBuildList();
        engine::Templates::Clear();
        engine::LayerMask::ResetTable();
        korvan::CoinAttractor::ResetStatics();
    }

    // The position is worked out from the frame number, not added up, so rounding errors do not
    // build up: frame 60 gives z = 10. The move is requested before the step that carries it out.
    void Frame()
    {
        ++frame;
        riderBody->MovePosition({0.0f, 0.5f, 10.0f * FRAME * static_cast<float>(frame)});
        engine::Engine::Step();
    }
};

// Setup and warm-up stay outside the clock. After 30 frames the rider is at z = 5, about 1.8 from
// the first coin and so within reach of it.
void Run(benchmark::State& state, bool traffic, bool pickups)
{
    World world(traffic, pickups);
    // Warm up into the run: the prewarm burst placed, coins reached.
    for (int i = 0; i < 30; ++i)
        world.Frame();
    // Read once before and once after the loop, so the counters hold the mean frame, and a single
    // slow frame does not show. For example, 2 ms per frame gives a budget ratio of 0.12.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        world.Frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double perFrame = seconds / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["frame_ms"] = perFrame * 1e3;
    state.counters["budget_ratio"] = perFrame / FRAME;
}

void BM_Traffic40Vehicles(benchmark::State& state) { Run(state, true, false); }
void BM_Pickups200CoinsAndParticles(benchmark::State& state) { Run(state, false, true); }
void BM_TrafficPickupsAndParticles(benchmark::State& state) { Run(state, true, true); }

// The fixed count ties the run to one stretch of the course: with the warm-up, 630 frames at 10
// units per second end at z = 105, passing 29 of the coins. Letting the library choose could run
// the rider past the last coin or off the slab.
BENCHMARK(BM_Traffic40Vehicles)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_Pickups200CoinsAndParticles)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_TrafficPickupsAndParticles)->Unit(benchmark::kMicrosecond)->Iterations(600);

} // namespace
