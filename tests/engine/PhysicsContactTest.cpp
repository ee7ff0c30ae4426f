#include <algorithm>
#include <string>
#include <vector>

#include "PhysicsTestSupport.h"

using namespace engine;
using namespace physicstest;

namespace {

class PhysicsContactTest : public PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        ContactLog::Entries().clear();
    }
    std::vector<std::string> Take() { return std::exchange(ContactLog::Entries(), {}); }
    static size_t Count(const std::vector<std::string>& log, const std::string& entry) {
        return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
    }
};

TEST_F(PhysicsContactTest, TriggerEnterStayExitInOrderOnBothSides) {
    GameObject* zone = Box("Zone", {0, 0, 5}, {2, 2, 2});
    zone->GetComponent<BoxCollider>()->SetTrigger(true);
    AddLog(zone, "zone");
    // A kinematic mover with its collider on a child: the child's object and
    // the body's object both hear of the trigger.
    GameObject* mover = GameObject::Create("Mover");
    auto* rb = mover->AddComponent<Rigidbody>();
    rb->SetKinematic(true);
    GameObject* hull = Box("Hull", {0, 0, 0}, {1, 1, 1});
    hull->transform()->SetParent(mover->transform(), false);
    AddLog(mover, "mover");
    AddLog(hull, "hull");
    // 0.1 per step from z 0 to z 10: inside while z is in (3.5, 6.5).
    for (int i = 1; i <= 100; ++i) {
        rb->MovePosition({0, 0, 0.1f * static_cast<float>(i)});
        Run(1);
    }
    const auto log = Take();
    // The three enters come together, before any stay.
    ASSERT_GE(log.size(), 3u);
    std::vector<std::string> first(log.begin(), log.begin() + 3);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string>{"hull.TriggerEnter:Zone", "mover.TriggerEnter:Zone", "zone.TriggerEnter:Hull"}));
    // Enter once, exit once, stays in between, on every side.
    for (const std::string side : {"zone", "hull", "mover"}) {
        const std::string other = side == "zone" ? "Hull" : "Zone";
        const auto enter = std::find(log.begin(), log.end(), side + ".TriggerEnter:" + other);
        const auto exit = std::find(log.begin(), log.end(), side + ".TriggerExit:" + other);
        ASSERT_NE(enter, log.end()) << side;
        ASSERT_NE(exit, log.end()) << side;
        EXPECT_LT(enter, exit);
        EXPECT_EQ(Count(log, side + ".TriggerEnter:" + other), 1u);
        EXPECT_EQ(Count(log, side + ".TriggerExit:" + other), 1u);
        const size_t stays = Count(log, side + ".TriggerStay:" + other);
        EXPECT_GE(stays, 25u);
        EXPECT_LE(stays, 31u);
    }
}

TEST_F(PhysicsContactTest, LeavingTheWorldEndsTouchesAtOnce) {
    GameObject* zone = Box("Zone", {0, 0, 0}, {4, 4, 4});
    zone->GetComponent<BoxCollider>()->SetTrigger(true);
    AddLog(zone, "zone");
    Rigidbody* a = BodyBox("A", {0, 0, 0});
    a->SetKinematic(true);
    Rigidbody* b = BodyBox("B", {1.5f, 0, 0});
    b->SetKinematic(true);
    Run(2);
    auto log = Take();
    EXPECT_EQ(Count(log, "zone.TriggerEnter:A"), 1u);
    EXPECT_EQ(Count(log, "zone.TriggerEnter:B"), 1u);
    // Deactivation: the exit arrives during SetActive, not a step later.
    a->gameObject()->SetActive(false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"zone.TriggerExit:A"}));
    // A destroyed collider leaves the same way at the end of the frame.
    Object::Destroy(b->GetComponent<BoxCollider>());
    Run(1);
    log = Take();
    EXPECT_EQ(Count(log, "zone.TriggerExit:B"), 1u);
    Run(2);
    EXPECT_TRUE(Take().empty());
    // Back in: a new enter.
    a->gameObject()->SetActive(true);
    Run(1);
    EXPECT_EQ(Count(Take(), "zone.TriggerEnter:A"), 1u);
    // A handler that switches the zone off during the contact pass is safe.
    zone->transform()->SetPosition({0, 0, 50});
    Run(1);
    Take();
    struct SwitchOff : Component {
        void OnTriggerEnter(Collider&) override { gameObject()->SetActive(false); }
    };
    zone->AddComponent<SwitchOff>();
    zone->transform()->SetPosition({0, 0, 0});
    Run(2);
    log = Take();
    EXPECT_FALSE(zone->activeSelf());
    EXPECT_EQ(Count(log, "zone.TriggerEnter:A"), 1u);
}

TEST_F(PhysicsContactTest, StaticScenerySeesNoTriggers) {
    GameObject* zone = Box("Zone", {0, 0, 0}, {4, 4, 4});
    zone->GetComponent<BoxCollider>()->SetTrigger(true);
    AddLog(zone, "zone");
    Box("Wall", {0, 0, 0}, {1, 1, 1});
    Run(3);
    EXPECT_TRUE(Take().empty());
    // A body on a layer the zone ignores neither.
    Physics::IgnoreLayerCollision(0, 12);
    Rigidbody* ghost = BodyBox("Ghost", {1, 0, 0});
    ghost->SetKinematic(true);
    ghost->gameObject()->SetLayer(12);
    Run(3);
    EXPECT_TRUE(Take().empty());
    ghost->gameObject()->SetLayer(0);
    Run(2);
    EXPECT_EQ(Count(Take(), "zone.TriggerEnter:Ghost"), 1u);
}

TEST_F(PhysicsContactTest, CollisionsReportRelativeVelocityPointsAndExit) {
    GameObject* ground = Ground();
    AddLog(ground, "ground");
    Rigidbody* ball = BodySphere("Ball", {0, 2.5f, 0});
    ContactLog* ballLog = AddLog(ball->gameObject(), "ball");
    ball->SetVelocity({0, -5, 0});
    RunSeconds(0.4f);
    auto log = Take();
    ASSERT_EQ(Count(log, "ball.CollisionEnter:Ground"), 1u);
    EXPECT_EQ(Count(log, "ground.CollisionEnter:Ball"), 1u);
    ASSERT_FALSE(ballLog->collisions.empty());
    const Collision& hit = ballLog->collisions.front();
    EXPECT_EQ(hit.collider, ground->GetComponent<Collider>());
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_EQ(hit.gameObject, ground);
    // The ground is still; the ball came down at about 5 + g t.
    EXPECT_GT(hit.relativeVelocity.y, 5.0f);
    ASSERT_GT(hit.contactCount(), 0u);
    EXPECT_NEAR(hit.GetContact(0).point.y, 0.0f, 0.1f) << "where the ball met the ground, within a step's sinking";
    EXPECT_NEAR(hit.GetContact(0).normal.y, 1.0f, 1e-3f) << "from the ground towards the ball";
    EXPECT_EQ(hit.GetContact(0).thisCollider, ball->GetComponent<Collider>());
    // Lifted off: the exit comes without points.
    ball->SetKinematic(true);
    ball->transform()->SetPosition({0, 5, 0});
    Run(2);
    log = Take();
    EXPECT_EQ(Count(log, "ball.CollisionExit:Ground"), 1u);
    EXPECT_EQ(Count(log, "ground.CollisionExit:Ball"), 1u);
}

TEST_F(PhysicsContactTest, ContactsReachDisabledComponentsOfActiveObjects) {
    GameObject* zone = Box("Zone", {0, 0, 0}, {4, 4, 4});
    zone->GetComponent<BoxCollider>()->SetTrigger(true);
    AddLog(zone, "zone")->SetEnabled(false);
    Rigidbody* a = BodyBox("A", {0, 0, 0});
    a->SetKinematic(true);
    Run(1);
    EXPECT_EQ(Count(Take(), "zone.TriggerEnter:A"), 1u);
}

} // namespace
