#include <algorithm>
#include <string>
#include <vector>

#include "PhysicsTestSupport.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Object.h"

using namespace engine;
using namespace physicstest;

namespace {

class SharedWorldTest : public PhysicsFixture {
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        ContactLog::Entries().clear();
    }
};

// An object kept across scene loads (a pooled course section, say) lives in
// another scene than the run's objects; both are in one physics world, so a
// mover of the run touches its trigger.
TEST_F(SharedWorldTest, ObjectsKeptAcrossLoadsTouchTheLoadedScenesObjects)
{
    GameObject* zone = Box("Zone", {0, 0, 5}, {2, 2, 2});
    zone->GetComponent<BoxCollider>()->SetTrigger(true);
    Object::DontDestroyOnLoad(zone);
    AddLog(zone, "zone");
    GameObject* mover = Box("Mover", {0, 0, 0}, {1, 1, 1});
    auto* rb = mover->AddComponent<Rigidbody>();
    rb->SetKinematic(true);
    ASSERT_NE(zone->scene(), mover->scene());
    for (int i = 1; i <= 60; ++i) {
        rb->MovePosition({0, 0, 0.1f * static_cast<float>(i)});
        Run(1);
    }
    const auto& log = ContactLog::Entries();
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("zone.TriggerEnter:Mover")), 1);
    EXPECT_EQ(PhysicsWorld::All().size(), 1u);
    Object::Destroy(zone);
}

} // namespace
