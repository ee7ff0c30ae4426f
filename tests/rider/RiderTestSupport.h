#pragma once

#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/GameData.h"
#include "engine/physics/PhysicsTestSupport.h"
#include "engine/physics/CharacterController.h"
#include "engine/base/Time.h"
#include "engine/scene/Spline.h"
#include "rider/ICourseSection.h"
#include "rider/IFollowCamera.h"
#include "rider/IGrindRail.h"
#include "rider/ISkateBoard.h"
#include "rider/ISkateRider.h"
#include "rider/ITrickController.h"
#include "rider/InputManager.h"
#include "course/MovementOverrideConfigData.h"
#include "rider/SkateController.h"
#include "rider/TimeScaleController.h"

namespace ridertest {

// Layers of the test world.
constexpr int ENVIRONMENT = 8;
constexpr int HAZARD = 9;
constexpr int VEHICLE = 10;
constexpr int PEDESTRIAN = 11;
constexpr int DEBRIS = 12;
constexpr int RIDER = 13;

constexpr float FRAME = 1.0f / 60.0f;
// The rider object stands this high above the ground when snapped.
constexpr float TRUCK_HEIGHT = 0.1f;

// A straight course section along +z, with an optional speed override.
class TestSection : public korvan::ICourseSection {
public:
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    std::shared_ptr<korvan::MovementOverrideConfigData> override_;

    glm::vec3 GetForward(const glm::vec3&) const override { return forward; }
    const korvan::MovementOverrideConfigData* configOverride() const override { return override_.get(); }
};

// The rider object's side: player or ghost, and its section.
class TestRider : public engine::Component, public korvan::ISkateRider {
public:
    bool player = true;
    korvan::ICourseSection* section = nullptr;

    bool isPlayer() const override { return player; }
    korvan::ICourseSection* currentSection() const override { return section; }
};

// A board with trucks 0.4 in front of and behind the centre (unless a test
// moves them).
class TestBoard : public engine::Component, public korvan::ISkateBoard {
public:
    bool ghost = false;
    int sparksStarted = 0, sparksStopped = 0, jumps = 0;
    float lastTurn = 0.0f;
    float frontTruck = 0.4f, rearTruck = -0.4f;

    bool bGhost() const override { return ghost; }
    float frontTruckOffset() const override { return frontTruck; }
    float rearTruckOffset() const override { return rearTruck; }
    float truckHeight() const override { return TRUCK_HEIGHT; }
    float deckHeight() const override { return 0.15f; }
    void StartSparks() override { ++sparksStarted; }
    void StopSparks() override { ++sparksStopped; }
    void Jump(float) override { ++jumps; }
    void UpdatePosition(float) override {}
    void SetTurn(float turn) override { lastTurn = turn; }
};

// A trick component that keeps one pending request and, when told, one
// playing trick; air tricks are always allowed.
class TestTricks : public engine::Component, public korvan::ITrickController {
public:
    korvan::KorvanTrick input = korvan::KorvanTrick::None;
    std::optional<PerformedTrick> playing;
    std::vector<korvan::KorvanTrick> requests;
    int aborts = 0, cancels = 0;
    engine::Event<const PerformedTrick&> ended;

    bool isHolding(korvan::KorvanTrick trick) const override { return input != korvan::KorvanTrick::None && input == trick; }
    bool isHoldingTrick() const override { return input != korvan::KorvanTrick::None; }
    bool AllowTrick(korvan::KorvanTrick trick) const override { return trick != korvan::KorvanTrick::None; }
    const PerformedTrick* performedTrick() const override { return playing ? &*playing : nullptr; }
    void SetTrickInput(korvan::KorvanTrick trick) override
    {
        input = trick;
        requests.push_back(trick);
    }
    void ClearTrickInput() override { input = korvan::KorvanTrick::None; }
    void AbortAll() override
    {
        ++aborts;
        input = korvan::KorvanTrick::None;
        playing.reset();
    }
    void CancelImmediate() override
    {
        ++cancels;
        playing.reset();
    }
    engine::Event<const PerformedTrick&>& onTrickEnd() override { return ended; }
};

// A rail on a spline of world points (its object at the origin).
class TestRail : public engine::Component, public korvan::IGrindRail {
public:
    engine::Spline* path = nullptr;
    GrindType kind = GrindType::Rail;
    bool custom = false;
    float customValue = 0.0f;
    float customSmoothing = 0.0f;

    engine::Spline* spline() const override { return path; }
    GrindType type() const override { return kind; }
    bool useCustomSpeed() const override { return custom; }
    float customSpeed() const override { return customValue; }
    float customSpeedSmoothing() const override { return customSmoothing; }
};

// Counts the substeps through the camera update each one makes.
class CountingCamera : public korvan::IFollowCamera {
public:
    bool manual = false;
    std::vector<float> steps;
    void SetManualUpdate(bool m) override { manual = m; }
    void UpdateCamera(float h) override { steps.push_back(h); }
};

// The tuning used by the tests: the defaults, a skid threshold (the shipped
// asset's) and a linear air assist curve.
inline std::shared_ptr<korvan::SkateMovementData> TestConfig()
{
    auto c = std::make_shared<korvan::SkateMovementData>();
    c->turnCrashThreshold = 0.5f;
    c->velocityAssistCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    return c;
}

// One rider: the rider object with its collider, children, board, tricks and
// controller; movement switched on after Start.
struct Rider {
    engine::GameObject* root = nullptr;
    korvan::SkateController* controller = nullptr;
    TestRider* rider = nullptr;
    TestBoard* board = nullptr;
    TestTricks* tricks = nullptr;
    engine::CharacterController* collider = nullptr;
};

// A physics world stepped 1/60 s a frame with an input manager, a time-scale
// owner, a straight section and the hooks of the controller installed.
class RiderFixture : public physicstest::PhysicsFixture {
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        engine::GameObject* managers = engine::GameObject::Create("Managers");
        input = managers->AddComponent<korvan::InputManager>();
        timeScale = managers->AddComponent<korvan::TimeScaleController>();
        korvan::SkateController::followCamera.Set([this] { return &camera; });
        korvan::SkateController::currentAirTricks.Set([this] { return std::span<const int32_t>(airTricks); });
        korvan::GameData::crashTypes.clear();
        korvan::GameData::travelledTime = 0.0f;
    }

    void TearDown() override
    {
        korvan::SkateController::followCamera.Clear();
        korvan::SkateController::currentAirTricks.Clear();
        korvan::SkateController::runPlayerRider.Clear();
        korvan::SkateController::setCrashObject.Clear();
        korvan::SkateController::notifyGrounded.Clear();
        korvan::SkateController::onCrash.Clear();
        korvan::SkateController::onCrashSet.Clear();
        PhysicsFixture::TearDown();
        korvan::GameData::crashTypes.clear();
    }

    // A rider standing on the ground at `feet` (its trucks' contact height),
    // facing +z, loaded and grounded; movement is switched on when `move`.
    Rider MakeRider(const glm::vec3& feet, bool move = true, const std::string& name = "Korvan")
    {
        Rider r;
        r.root = engine::GameObject::Create(name);
        r.root->SetLayer(RIDER);
        r.root->transform()->SetPosition(feet + glm::vec3(0.0f, TRUCK_HEIGHT, 0.0f));
        r.collider = r.root->AddComponent<engine::CharacterController>();
        r.collider->SetCenter({0.0f, 1.0f, 0.0f});
        r.collider->SetRadius(0.3f);
        r.collider->SetHeight(1.6f);
        r.collider->SetSlopeLimit(80.0f);
        r.collider->SetStepOffset(0.3f);
        r.collider->SetSkinWidth(0.01f);
        engine::GameObject* character = engine::GameObject::Create("Character");
        character->transform()->SetParent(r.root->transform(), false);
        engine::GameObject* korvanNode = engine::GameObject::Create("Korvan");
        korvanNode->transform()->SetParent(character->transform(), false);
        engine::GameObject* riderNode = engine::GameObject::Create("Rider");
        riderNode->transform()->SetParent(korvanNode->transform(), false);
        engine::GameObject* boardRoot = engine::GameObject::Create("Board");
        boardRoot->transform()->SetParent(character->transform(), false);
        engine::GameObject* boardNode = engine::GameObject::Create("Board");
        boardNode->transform()->SetParent(boardRoot->transform(), false);
        r.board = boardNode->AddComponent<TestBoard>();
        r.rider = r.root->AddComponent<TestRider>();
        r.rider->section = &section;
        r.tricks = r.root->AddComponent<TestTricks>();
        r.controller = r.root->AddComponent<korvan::SkateController>();
        r.controller->config = config;
        r.controller->environmentMask = 1 << ENVIRONMENT;
        r.controller->hazardMask = 1 << HAZARD;
        r.controller->vehicleMask = 1 << VEHICLE;
        r.controller->pedestrianMask = 1 << PEDESTRIAN;
        r.controller->debrisMask = 1 << DEBRIS;
        r.controller->Load();
        r.controller->Ground();
        if (move)
            r.controller->EnableMovement(true);
        return r;
    }

    // A box on the environment layer.
    static engine::GameObject* Solid(const std::string& name, const glm::vec3& centre, const glm::vec3& size,
                                     int layer = ENVIRONMENT)
    {
        return Box(name, centre, size, layer);
    }

    // Flat road with its top at `top` from z0 to z1, 20 wide, in tiles of at
    // most 20 units like course sections (rays against one box hundreds of
    // units long come back noisy).
    static engine::GameObject* Road(float z0, float z1, float top = 0.0f)
    {
        engine::GameObject* first = nullptr;
        for (float z = z0; z < z1; z += ROAD_TILE) {
            const float end = std::min(z + ROAD_TILE, z1);
            engine::GameObject* tile = Solid("Road", {0.0f, top - 0.5f, (z + end) * 0.5f}, {20.0f, 1.0f, end - z});
            if (!first)
                first = tile;
        }
        return first;
    }
    static constexpr float ROAD_TILE = 20.0f;

    // A slab rising at `degrees` along +z from (0, top, z0) over `length`.
    static engine::GameObject* Ramp(float z0, float degrees, float length, float top = 0.0f)
    {
        engine::GameObject* ramp = Solid("Ramp", {0, 0, 0}, {20.0f, 0.2f, length});
        const float a = glm::radians(degrees);
        ramp->transform()->SetRotation(glm::angleAxis(-a, glm::vec3(1, 0, 0)));
        ramp->transform()->SetPosition({0.0f, top + std::sin(a) * length * 0.5f - 0.1f / std::cos(a),
                                        z0 + std::cos(a) * length * 0.5f});
        return ramp;
    }

    // A rail object whose spline runs through the world points.
    static TestRail* Rail(std::vector<glm::vec3> points, const std::string& name = "Rail")
    {
        engine::GameObject* go = engine::GameObject::Create(name);
        auto* spline = go->AddComponent<engine::Spline>();
        spline->SetInterpolation(engine::SplineInterpolation::Linear);
        spline->SetPoints(std::move(points));
        auto* rail = go->AddComponent<TestRail>();
        rail->path = spline;
        return rail;
    }

    // Holds (or releases) the soft jump key for the next frames.
    void HoldJump(bool held) { input->SetDown(korvan::InputManager::InputKey::Jump, held); }
    void Steer(float side)
    {
        input->SetDown(korvan::InputManager::InputKey::Left, side < 0.0f);
        input->SetDown(korvan::InputManager::InputKey::Right, side > 0.0f);
    }

    std::shared_ptr<korvan::SkateMovementData> config = TestConfig();
    TestSection section;
    CountingCamera camera;
    std::vector<int32_t> airTricks{5, 10, 17};
    korvan::InputManager* input = nullptr;
    korvan::TimeScaleController* timeScale = nullptr;
};

// Bit-exact equality of two vectors.
inline bool SameBits(const glm::vec3& a, const glm::vec3& b)
{
    return std::memcmp(&a, &b, sizeof(glm::vec3)) == 0;
}

} // namespace ridertest
