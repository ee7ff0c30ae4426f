#include <algorithm>
#include <map>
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
        for (auto it = log.begin(); it != log.end(); ++it) {
            if (*it == side + ".TriggerStay:" + other) {
                EXPECT_GT(it, enter) << side << " stays only after the enter";
                EXPECT_LT(it, exit) << side << " stays only before the exit";
            }
        }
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

TEST_F(PhysicsContactTest, ExitsOfAStepReachTheSideLeftBehind) {
    // A car leaves a sensor and enters a despawn zone in the same step; the
    // zone hides the car before the sensor's exit goes out.
    struct Despawn : Component {
        void OnTriggerEnter(Collider& other) override { other.gameObject()->SetActive(false); }
    };
    GameObject* sensor = Box("Sensor", {0, 0, 1}, {2, 2, 2});
    sensor->GetComponent<BoxCollider>()->SetTrigger(true);
    AddLog(sensor, "sensor");
    GameObject* despawn = Box("Despawn", {0, 0, 4}, {2, 2, 2});
    despawn->GetComponent<BoxCollider>()->SetTrigger(true);
    despawn->AddComponent<Despawn>();
    Rigidbody* car = BodyBox("Car", {0, 0, 1}, glm::vec3(0.5f));
    car->SetKinematic(true);
    Run(2);
    EXPECT_EQ(Take(), (std::vector<std::string>{"sensor.TriggerEnter:Car", "sensor.TriggerStay:Car"}));
    car->MovePosition({0, 0, 4});
    Run(1);
    EXPECT_FALSE(car->gameObject()->activeSelf());
    EXPECT_EQ(Take(), (std::vector<std::string>{"sensor.TriggerExit:Car"})) << "the sensor is free again";
}

TEST_F(PhysicsContactTest, ColliderSwitchedOffByTheExitOfItsOwnChangeStaysOut) {
    // Turning a collider into a trigger ends its touches; the zone's exit
    // handler hides it meanwhile, and it must not come back into the world.
    struct Hide : Component {
        void OnTriggerExit(Collider& other) override { other.gameObject()->SetActive(false); }
    };
    GameObject* zone = Box("Zone", {0, 0, 0}, {4, 4, 4});
    zone->GetComponent<BoxCollider>()->SetTrigger(true);
    zone->AddComponent<Hide>();
    Rigidbody* crate = BodyBox("Crate", {0, 0, 0});
    crate->SetKinematic(true);
    Run(2);
    auto* collider = crate->GetComponent<BoxCollider>();
    collider->SetTrigger(true);
    EXPECT_FALSE(crate->gameObject()->activeSelf());
    EXPECT_FALSE(collider->isRegistered());
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.1f).size(), 1u) << "only the zone is there";
    Run(2);
    crate->gameObject()->SetActive(true);
    EXPECT_TRUE(collider->isRegistered());
}

TEST_F(PhysicsContactTest, HooksMayTakeBodiesOutDuringTheContactPass) {
    // Each ball lands in the same step, and a hook takes it out of play in
    // its own way: the ground's hook acts on the ball, or the ball's on itself.
    struct Reaction : Component {
        void OnCollisionEnter(const Collision& c) override {
            GameObject* ball = gameObject()->name() == "Ground" ? c.gameObject : gameObject();
            const std::string& name = ball->name();
            if (name.ends_with("Unbodied")) {
                ball->GetComponent<Rigidbody>()->SetEnabled(false);
            } else if (name.ends_with("Hidden")) {
                ball->SetActive(false);
            } else if (name.ends_with("Destroyed")) {
                Object::Destroy(ball);
            } else if (name.ends_with("Uncollided")) {
                ball->GetComponent<Collider>()->SetEnabled(false);
            }
        }
    };
    const std::vector<std::string> names = {"Unbodied", "Hidden", "Destroyed", "Uncollided",
                                            "SelfUnbodied", "SelfHidden", "SelfDestroyed", "SelfUncollided"};
    std::vector<Rigidbody*> balls;
    for (size_t i = 0; i < names.size(); ++i) {
        balls.push_back(BodySphere(names[i], {2.0f * static_cast<float>(i), 1.0f, 0}));
        AddLog(balls.back()->gameObject(), names[i]);
        if (names[i].starts_with("Self")) {
            balls.back()->gameObject()->AddComponent<Reaction>();
        }
    }
    GameObject* ground = Ground();
    AddLog(ground, "ground");
    ground->AddComponent<Reaction>();
    RunSeconds(1.0f);
    const auto log = Take();

    // Whoever hears of a touch hears enter, stays and exit in that order:
    // never an exit without its enter, nor an enter after its exit.
    std::map<std::string, bool> touching;
    for (const std::string& entry : log) {
        const size_t dot = entry.find('.');
        const size_t colon = entry.find(':');
        const std::string key = entry.substr(0, dot) + "/" + entry.substr(colon + 1);
        const std::string hook = entry.substr(dot + 1, colon - dot - 1);
        if (hook == "CollisionEnter") {
            EXPECT_FALSE(touching[key]) << entry << " while already touching";
            touching[key] = true;
        } else if (hook == "CollisionStay") {
            EXPECT_TRUE(touching[key]) << entry << " without an enter";
        } else if (hook == "CollisionExit") {
            EXPECT_TRUE(touching[key]) << entry << " without an enter";
            touching[key] = false;
        }
    }
    // The ground stays in play: it must hear every touch end (the balls left
    // the world; what leaves hears no exit).
    for (const auto& [key, still] : touching) {
        if (key.starts_with("ground/")) {
            EXPECT_FALSE(still) << key << " never heard the touch end";
        }
    }
    for (const std::string& name : {std::string("Unbodied"), std::string("Hidden"), std::string("Destroyed"),
                                    std::string("Uncollided")}) {
        EXPECT_EQ(Count(log, "ground.CollisionEnter:" + name), 1u) << name;
    }

    for (Rigidbody* rb : {balls[0], balls[4]}) {
        Collider* left = rb->GetComponent<Collider>();
        EXPECT_TRUE(left->isRegistered()) << "left behind as scenery";
        EXPECT_EQ(left->attachedRigidbody(), nullptr);
    }
    EXPECT_FALSE(balls[1]->gameObject()->activeSelf());
    EXPECT_FALSE(balls[5]->gameObject()->activeSelf());
    EXPECT_EQ(GameObject::Find("Destroyed"), nullptr);
    EXPECT_EQ(GameObject::Find("SelfDestroyed"), nullptr);
    EXPECT_LT(balls[3]->transform()->position().y, -0.5f) << "a body without a collider falls through";
    EXPECT_LT(balls[7]->transform()->position().y, -0.5f);
    EXPECT_EQ(PhysicsWorld::All().front()->contactPairCount(), 0u);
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
