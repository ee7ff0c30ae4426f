// Traffic met in whole sessions: parked cars standing braked on their
// wheels, and vehicles driving along their sections' paths.

#include <cstdio>
#include <map>
#include <string>

#include <glm/geometric.hpp>

#include "GameProcessFixture.h"
#include "core/SessionTally.h"
#include "course/ThemeInfo.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "world/Vehicle.h"
#include "world/VehicleWheelParked.h"

namespace korvan {
namespace {

class TrafficSessionTest : public GameProcessFixture {
protected:
    void TearDown() override { EndSession(); }
};

TEST_F(TrafficSessionTest, SessionsMeetParkedAndDrivingTraffic)
{
    SessionTally::Clear();
    int parkedChecked = 0, parkedStanding = 0;
    int drivingChecked = 0, drivingMoved = 0;
    // Where each lerping vehicle stood a second before.
    std::map<Vehicle*, glm::vec3> lastSeen;
    bool first = true;
    for (int32_t seed : {2, 19, 31, 40, 11}) {
        if (!first)
            EndSession();
        first = false;
        StartSession(seed);
        lastSeen.clear();
        bool ranRun = false;
        int frame = 0;
        StepUntil([&] {
            ranRun = ranRun || engine::SceneManager::ActiveScene().name() == "Level";
            // Looked at every second while the rider rides (the game's
            // time stands still on the crash and revive screens).
            const bool riding = InState(LevelState::Play) && RunStateMachine::instance->allowInput &&
                                engine::Time::TimeScale() == 1.0f;
            if (!riding)
                lastSeen.clear();
            if (ranRun && riding && ++frame % 60 == 0) {
                std::map<Vehicle*, glm::vec3> now;
                for (Vehicle* v : engine::GameObject::FindObjectsOfType<Vehicle>()) {
                    if (!v->rBody || v->crashed)
                        continue;
                    if (!v->isOnPath()) {
                        if (!v->metRider)
                            continue;
                        // Parked a second or more ago: a kinematic body on
                        // braked wheels, upright.
                        if (v->bPhysicsEnabled)
                            continue;
                        auto* parked = v->GetComponent<VehicleWheelParked>();
                        ++parkedChecked;
                        bool braked = parked && parked->wheels.size() == 4;
                        if (parked)
                            for (engine::WheelCollider* w : parked->wheels)
                                braked = braked && w->brakeTorque == 100.0f && w->motorTorque == 0.0f;
                        parkedStanding += braked && v->rBody->isKinematic() &&
                                          glm::dot(v->transform()->up(), glm::vec3(0.0f, 1.0f, 0.0f)) > 0.99f;
                    } else if (v->state == Vehicle::VehicleState::Lerping) {
                        // Lerping now and a second ago: along its path at
                        // its node's speed.
                        now[v] = v->transform()->position();
                        auto it = lastSeen.find(v);
                        if (it != lastSeen.end()) {
                            ++drivingChecked;
                            drivingMoved += glm::length(now[v] - it->second) > 2.0f;
                        }
                    }
                }
                lastSeen = now;
            }
            return ranRun && engine::SceneManager::ActiveScene().name() == "Home";
        }, 60 * 60 * 5);
        ASSERT_TRUE(ranRun);
        std::printf("seed %d, %s: parked %ld, driving %ld\n", seed,
                    ThemeInfo::current() ? ThemeInfo::current()->name.c_str() : "-",
                    SessionTally::Count("vehicles.parked"), SessionTally::Count("vehicles.spline"));
        if (SessionTally::Count("vehicles.spline") > 1 && drivingChecked > 0)
            break;
    }
    EXPECT_GT(SessionTally::Count("vehicles.parked"), 3);
    EXPECT_GT(SessionTally::Count("vehicles.spline"), 0);
    // Every parked car looked at stood braked on its wheels; driving ones
    // moved along their paths (a second of lerping moves one metres).
    EXPECT_GT(parkedChecked, 0);
    EXPECT_EQ(parkedStanding, parkedChecked);
    EXPECT_GT(drivingChecked, 0);
    EXPECT_EQ(drivingMoved, drivingChecked);
}

} // namespace
} // namespace korvan
