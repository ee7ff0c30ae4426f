// Cost of the board controller with a course around it: a street of
// section-sized road tiles with kerbs, 400 props either side (hazards,
// vehicles, debris), kickers and rails, and the player riding down it with
// steering and jumps. Per substep (probes, snap, motion, collider move, hit
// scan, animation step) and per frame of the controller's loop at 60 frames
// per second (one substep) and at 30 (two), each also reported as a ratio to
// the 16.7 ms frame budget.

#include <chrono>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/base/SeededRandom.h"
#include "engine/base/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/ICourseSection.h"
#include "rider/ISkateBoard.h"
#include "rider/ISkateRider.h"
#include "rider/ITrickController.h"
#include "rider/InputManager.h"
#include "rider/SkateController.h"

namespace {

// Rides a SkateController down a generated street of fixed colliders and clocks its StepFrame
// calls. Build starts the engine and assembles the street, the rider and the controller. On each
// pass Drive sets the keys and sends a crashed or strayed rider back to the start, then StepFrame
// runs with that input. Minimal rider, board and trick components answer the controller's
// interfaces with constants or a single stored value, so they add next to nothing to the figures.
// Course holds what these steps share and must outlive the engine objects, because the rider
// component points into it.
constexpr float FRAME_BUDGET = 1.0f / 60.0f;
constexpr float SUBSTEP = korvan::SkateController::KORVAN_PHYSICS_TIMESTEP;
// Build puts boxes on these layers and gives the controller its masks as 1 << layer, so VEHICLE
// becomes 1024. Both uses must keep the same numbers. RIDER is left out of all four masks.
constexpr int ENVIRONMENT = 8, HAZARD = 9, VEHICLE = 10, DEBRIS = 12, RIDER = 13;
constexpr float COURSE_LENGTH = 1600.0f;

// A straight course: forward is +z wherever it is asked, and there is no movement override.
class Section : public korvan::ICourseSection {
public:
    glm::vec3 GetForward(const glm::vec3&) const override { return {0, 0, 1}; }
    const korvan::MovementOverrideConfigData* configOverride() const override { return nullptr; }
};

// The section is not owned: Build points it at the one inside Course.
class BenchRider : public engine::Component, public korvan::ISkateRider {
public:
    korvan::ICourseSection* section = nullptr;
    bool isPlayer() const override { return true; }
    korvan::ICourseSection* currentSection() const override { return section; }
};

// The trucks sit 0.4 ahead of and behind the origin. Sparks, jumps, turns and position updates do
// nothing, so the board's own reactions are not part of the measured step.
class BenchBoard : public engine::Component, public korvan::ISkateBoard {
public:
    bool bGhost() const override { return false; }
    float frontTruckOffset() const override { return 0.4f; }
    float rearTruckOffset() const override { return -0.4f; }
    float truckHeight() const override { return 0.1f; }
    float deckHeight() const override { return 0.15f; }
    void StartSparks() override {}
    void StopSparks() override {}
    void Jump(float) override {}
    void UpdatePosition(float) override {}
    void SetTurn(float) override {}
};

// Holds one trick input, which ClearTrickInput and AbortAll drop and CancelImmediate leaves alone.
// No trick is ever reported as performed, and nothing in this class raises the end event.
class BenchTricks : public engine::Component, public korvan::ITrickController {
public:
    korvan::KorvanTrick input = korvan::KorvanTrick::None;
    engine::Event<const PerformedTrick&> ended;
    // Without the check for None, isHolding(None) would be true while nothing is held and would
    // contradict isHoldingTrick.
    bool isHolding(korvan::KorvanTrick t) const override { return input != korvan::KorvanTrick::None && input == t; }
    bool isHoldingTrick() const override { return input != korvan::KorvanTrick::None; }
    bool AllowTrick(korvan::KorvanTrick t) const override { return t != korvan::KorvanTrick::None; }
    const PerformedTrick* performedTrick() const override { return nullptr; }
    void SetTrickInput(korvan::KorvanTrick t) override { input = t; }
    void ClearTrickInput() override { input = korvan::KorvanTrick::None; }
    void AbortAll() override { input = korvan::KorvanTrick::None; }
    void CancelImmediate() override {}
    engine::Event<const PerformedTrick&>& onTrickEnd() override { return ended; }
};

// The pointers refer to engine objects and are of no use after Engine::Shutdown. The frame counter
// is the clock of the scripted input and runs on when the rider is sent back to the start.
struct Course {
    Section section;
    korvan::SkateController* controller = nullptr;
    korvan::InputManager* input = nullptr;
    engine::Transform* rider = nullptr;
    int frame = 0;
};

// The position is the centre of the box, so a height of 1 at y = -0.5 puts the top at 0. There is
// no Rigidbody, so boxes stay where they are put, even with nothing under them.
engine::GameObject* Box(const glm::vec3& p, const glm::vec3& size, int layer)
{
    engine::GameObject* go = engine::GameObject::Create("Prop");
    go->SetLayer(layer);
    go->transform()->SetPosition(p);
    go->AddComponent<engine::BoxCollider>()->SetSize(size);
    return go;
}

void Build(Course& course)
{
    engine::Engine::Init();
    engine::Physics::ResetSettings();
    engine::Time::SetFixedDeltaTime(1.0f / 30.0f);
    // The fixed seed gives every benchmark the same street.
    engine::SeededRandom rng(19);
    // Begins one tile behind the origin so that the rider starts with road on both sides of it: 81
    // tiles cover z from -20 to 1600. The road reaches x = 8 either way, and the kerbs fill 8 to 9
    // at a height of 0.2.
    for (float z = -20.0f; z < COURSE_LENGTH; z += 20.0f) {
        Box({0, -0.5f, z + 10.0f}, {16, 1, 20}, ENVIRONMENT);
        Box({-8.5f, 0.1f, z + 10.0f}, {1, 0.2f, 20}, ENVIRONMENT);
        Box({8.5f, 0.1f, z + 10.0f}, {1, 0.2f, 20}, ENVIRONMENT);
    }
    // 400 props in all, each with a random side. Their centres lie 10 to 14 from the middle, so
    // the nearest face is at 9.5, outside the kerbs; Drive turns the rider back at 7, well before
    // it could touch one.
    for (int i = 0; i < 400; ++i) {
        const float side = rng.Next(2) == 0 ? -1.0f : 1.0f;
        const float z = static_cast<float>(rng.NextDouble()) * COURSE_LENGTH;
        const int kind = rng.Next(3);
        const int layer = kind == 0 ? HAZARD : (kind == 1 ? VEHICLE : DEBRIS);
        Box({side * (10.0f + static_cast<float>(rng.NextDouble()) * 4.0f), 1.0f, z}, {1, 2, 1}, layer);
    }
    for (float z = 100.0f; z < COURSE_LENGTH; z += 200.0f) {
        engine::GameObject* kicker = Box({0, 0.3f, z}, {10, 0.2f, 5}, ENVIRONMENT);
        // Turning by -12 degrees about x lifts the far end. Half the length, 2.5, times sin 12 is
        // about 0.52, so the top runs from about -0.12 at the near edge, below the road and
        // therefore without a step, to about 0.92 at the far one.
        kicker->transform()->SetRotation(glm::angleAxis(glm::radians(-12.0f), glm::vec3(1, 0, 0)));
    }

    engine::GameObject* managers = engine::GameObject::Create("Managers");
    course.input = managers->AddComponent<korvan::InputManager>();

    engine::GameObject* root = engine::GameObject::Create("Korvan");
    root->SetLayer(RIDER);
    root->transform()->SetPosition({0, 0.1f, 0});
    auto* cc = root->AddComponent<engine::CharacterController>();
    cc->SetCenter({0, 1, 0});
    cc->SetRadius(0.3f);
    cc->SetHeight(1.6f);
    cc->SetSlopeLimit(80.0f);
    engine::GameObject* character = engine::GameObject::Create("Character");
    character->transform()->SetParent(root->transform(), false);
    engine::GameObject* korvanNode = engine::GameObject::Create("Korvan");
    korvanNode->transform()->SetParent(character->transform(), false);
    engine::GameObject::Create("Rider")->transform()->SetParent(korvanNode->transform(), false);
    engine::GameObject* boardRoot = engine::GameObject::Create("Board");
    boardRoot->transform()->SetParent(character->transform(), false);
    engine::GameObject* boardNode = engine::GameObject::Create("Board");
    boardNode->transform()->SetParent(boardRoot->transform(), false);
    boardNode->AddComponent<BenchBoard>();
    root->AddComponent<BenchRider>()->section = &course.section;
    root->AddComponent<BenchTricks>();
    // Added once the rider, board and trick components exist; configuration and masks follow, and
    // only then Load, Ground and EnableMovement.
    auto* c = root->AddComponent<korvan::SkateController>();
    auto config = std::make_shared<korvan::SkateMovementData>();
    config->turnCrashThreshold = 0.5f;
    c->config = config;
    c->environmentMask = 1 << ENVIRONMENT;
    c->hazardMask = 1 << HAZARD;
    c->vehicleMask = 1 << VEHICLE;
    c->debrisMask = 1 << DEBRIS;
    c->SetEnabled(false); // stepped by hand below
    c->Load();
    c->Ground();
    c->EnableMovement(true);
    course.controller = c;
    course.rider = root->transform();
    engine::Engine::Step(); // the world takes in the colliders
}

// The scripted input of a frame: a weave and a jump every 3 s; back to the
// start before the end of the street.
void Drive(Course& course, benchmark::State& state)
{
    // One call is a sixtieth of a second on the script's clock, whatever step the controller then
    // takes.
    const int f = course.frame++;
    const float t = static_cast<float>(f) / 60.0f;
    // Left is down in frames 0 to 14 of every 240 and right in frames 120 to 134, so the turns
    // alternate every 2 s. Jump is down for about three frames, starting at frames 0, 180, 360 and
    // so on.
    course.input->SetDown(korvan::InputManager::InputKey::Left, std::fmod(t, 4.0f) < 0.25f);
    course.input->SetDown(korvan::InputManager::InputKey::Right, std::fmod(t + 2.0f, 4.0f) < 0.25f);
    course.input->SetDown(korvan::InputManager::InputKey::Jump, std::fmod(t, 3.0f) < 0.05f);
    course.input->ReadInput();
    korvan::SkateController& c = *course.controller;
    const glm::vec3 p = course.rider->position();
    // Tests the position left by the previous step. The limits lie inside the street: 7 is short
    // of the kerb at 8, and -1 is below the road's top at 0, so only a rider that has fallen gets
    // there.
    if (c.isCrashed() || p.z > COURSE_LENGTH - 100.0f || std::fabs(p.x) > 7.0f || p.y < -1.0f) {
        state.PauseTiming();
        c.Reset();
        // glm takes w first, so this is the identity rotation, facing down the street. Load and
        // Ground follow the move, in the same order as in Build.
        course.rider->SetPositionAndRotation({0, 0.1f, 0}, glm::quat(1, 0, 0, 0));
        c.Load();
        c.Ground();
        state.ResumeTiming();
    }
}

// Takes seconds and gives milliseconds: 0.0005 s is reported as 0.5 and a ratio of 0.03. The ratio
// is against a sixtieth of a second for every caller, including the run at 30 frames per second.
void Report(benchmark::State& state, double secondsPerFrame, const char* name)
{
    state.counters[name] = secondsPerFrame * 1e3;
    state.counters["budget_ratio"] = secondsPerFrame / FRAME_BUDGET;
}

// One substep of the controller.
void BM_ControllerSubstep(benchmark::State& state)
{
    Course course;
    Build(course);
    double total = 0.0;
    int64_t n = 0;
    for (auto _ : state) {
        Drive(course, state);
        // A separate clock around StepFrame alone feeds the counters. The library's own time for
        // the pass also contains Drive, so the two figures differ.
        const auto t0 = std::chrono::steady_clock::now();
        course.controller->StepFrame(SUBSTEP, 1.0f);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++n;
        benchmark::DoNotOptimize(course.controller->velocity);
    }
    // The count is kept at 1 or more so that a loop that never ran does not divide by zero.
    Report(state, total / static_cast<double>(std::max<int64_t>(n, 1)), "ms_per_substep");
    engine::Engine::Shutdown();
}
BENCHMARK(BM_ControllerSubstep)->Unit(benchmark::kMicrosecond);

// The controller's frame at 60 (one substep) or 30 frames per second (two),
// with the engine's fixed physics steps of 1/30 s run between frames.
void BM_ControllerFrame(benchmark::State& state)
{
    const int fps = static_cast<int>(state.range(0));
    const float frameTime = 1.0f / static_cast<float>(fps);
    Course course;
    Build(course);
    double total = 0.0;
    int64_t n = 0;
    for (auto _ : state) {
        Drive(course, state);
        const auto t0 = std::chrono::steady_clock::now();
        // The whole frame time is passed in one call and the controller splits it into substeps
        // itself, so at 30 frames per second this covers two.
        course.controller->StepFrame(frameTime, 1.0f);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++n;
        state.PauseTiming();
        engine::Engine::Step();
        state.ResumeTiming();
    }
    Report(state, total / static_cast<double>(std::max<int64_t>(n, 1)), "ms_per_frame");
    engine::Engine::Shutdown();
}
BENCHMARK(BM_ControllerFrame)->Arg(60)->Arg(30)->Unit(benchmark::kMicrosecond);

} // namespace
