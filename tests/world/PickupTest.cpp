/*
 * Drives pickups through a PickupManager and checks who may collect, which handlers run in what
 * order, and what state a collected pickup is left in. Handlers are lambdas that capture locals of
 * the test by reference, so a dispatch can be read back from a vector or a counter. The first two
 * tests call Collect directly; the third enters through OnTriggerEnter, where the toucher, the
 * type and the run state decide first. The last one steps frames and reads rotations.
 */
#include <string>
#include <vector>

#include "world/WorldFixture.h"

using namespace worldtest;
using korvan::Pickup;
using korvan::PickupManager;

namespace {

class PickupTest : public WorldFixture {};

TEST_F(PickupTest, TypedHandlersRunBeforeGlobalOnesInRegistrationOrder)
{
    PickupManager* manager = Managers();
    std::vector<std::string> calls;
    // Global and typed registrations alternate, so plain registration order would log global1,
    // coin1, global2, coin2. The expected list needs both rules: typed handlers first, and
    // registration order within each group.
    manager->RegisterHandler([&](Pickup&, engine::GameObject*) { calls.push_back("global1"); });
    manager->RegisterHandler("Coin", [&](Pickup&, engine::GameObject*) { calls.push_back("coin1"); });
    manager->RegisterHandler([&](Pickup& p, engine::GameObject*) {
        EXPECT_FALSE(p.isCollected); // set once every handler has run
        calls.push_back("global2");
    });
    manager->RegisterHandler("Coin", [&](Pickup&, engine::GameObject*) { calls.push_back("coin2"); });
    manager->RegisterHandler("magnet", [&](Pickup&, engine::GameObject*) { calls.push_back("magnet"); });

    Pickup* coin = MakePickup("Coin");
    manager->Collect(*coin, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"coin1", "coin2", "global1", "global2"}));
    EXPECT_TRUE(coin->isCollected);

    // A type without handlers still reaches the global ones.
    calls.clear();
    Pickup* key = MakePickup("key");
    manager->Collect(*key, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"global1", "global2"}));
    EXPECT_FALSE(manager->pickupHandlers.count("key")); // dispatch creates no entry
}

TEST_F(PickupTest, HandlersChangedDuringADispatchChangeOnlyTheNextOne)
{
    PickupManager* manager = Managers();
    std::vector<std::string> calls;
    // Declared ahead of the first handler, which captures it by reference. The real id arrives
    // only with the later registration and must be in place before the first Collect.
    PickupManager::HandlerId second = 0;
    manager->RegisterHandler("Coin", [&](Pickup&, engine::GameObject*) {
        calls.push_back("first");
        // Removes the next handler and adds two more while the list is walked.
        manager->DeregisterHandler("Coin", second);
        manager->RegisterHandler("Coin", [&](Pickup&, engine::GameObject*) { calls.push_back("added"); });
        manager->RegisterHandler([&](Pickup&, engine::GameObject*) { calls.push_back("addedGlobal"); });
    });
    second = manager->RegisterHandler("Coin", [&](Pickup&, engine::GameObject*) { calls.push_back("second"); });

    Pickup* coin = MakePickup("Coin");
    manager->Collect(*coin, nullptr);
    // A dispatch keeps to the handlers it began with: "second" still runs although it was just
    // deregistered, and neither addition runs.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

    calls.clear();
    // Collecting the same coin again gives a full second dispatch. The first handler deregisters
    // the same id once more, so removing an id that is already gone has to be tolerated.
    manager->Collect(*coin, nullptr);
    // The first handler adds again (its copies accumulate); the removed one is gone.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added", "addedGlobal"}));
}

TEST_F(PickupTest, WhoTouchedDecidesAndOnlyCoinsReactOutsidePlay)
{
    PickupManager* manager = Managers();
    korvan::Korvan* rider = MakeRider("Player");
    korvan::Korvan* ghost = MakeRider("Ghost");
    ghost->bGhost = true;
    engine::GameObject* ball = engine::GameObject::Create("Ball");
    // The ball has no Korvan component, so the cases can tell it only by its layer.
    ball->SetLayer(HAMSTER);
    auto* ballCollider = ball->AddComponent<engine::SphereCollider>();
    engine::GameObject* stranger = engine::GameObject::Create("Stranger");
    stranger->SetLayer(PROPS);
    // The reverse of the ball: a Korvan component on the wrong layer, which must not be enough to
    // collect.
    stranger->AddComponent<korvan::Korvan>();
    auto* strangerCollider = stranger->GetComponent<korvan::Korvan>()->gameObject()->AddComponent<engine::SphereCollider>();

    bool inPlay = true;
    // Reads the local at each call, so a case switches the run state just by assigning inPlay.
    Pickup::runInPlay.Set([&] { return inPlay; });
    int collected = 0;
    engine::GameObject* lastContext = nullptr;
    manager->RegisterHandler([&](Pickup&, engine::GameObject* context) {
        ++collected;
        lastContext = context;
    });

    struct Case {
        const char* name;
        std::string type;
        engine::Collider* toucher;
        bool inPlay;
        bool collects;
    };
    const std::vector<Case> cases = {
        {"player touches a coin", "Coin", rider->GetComponent<engine::SphereCollider>(), true, true},
        {"a ghost collects nothing", "Coin", ghost->GetComponent<engine::SphereCollider>(), true, false},
        {"the hamster ball collects for the player", "magnet", ballCollider, true, true},
        {"another layer is nobody", "Coin", strangerCollider, true, false},
        {"coins react in any run state", "Coin", rider->GetComponent<engine::SphereCollider>(), false, true},
        {"a powerup waits for play", "shield", rider->GetComponent<engine::SphereCollider>(), false, false},
        {"the crash-effect pickup waits for play", "crasheffect", ballCollider, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inPlay = c.inPlay;
        collected = 0;
        // Each case needs a fresh pickup, because collecting one switches its object off.
        Pickup* p = MakePickup(c.type);
        int raised = 0;
        p->onUnground().Subscribe([&] { ++raised; });
        Step();
        p->OnTriggerEnter(*c.toucher);
        EXPECT_EQ(collected, c.collects ? 1 : 0);
        EXPECT_EQ(raised, c.collects ? 1 : 0);
        EXPECT_EQ(p->gameObject()->activeSelf(), !c.collects);
        EXPECT_EQ(p->isCollected, c.collects);
        // The context is the object that touched, so for the ball it is the ball and not the
        // player. lastContext keeps its value between cases and means something only after a
        // collect.
        if (c.collects)
            EXPECT_EQ(lastContext, c.toucher->gameObject());
    }
}

TEST_F(PickupTest, SpinnerTurnsListedPickupsByGameTime)
{
    Managers();
    Pickup* spinning = MakePickup("Coin");
    Pickup* still = MakePickup("Coin");
    still->rotate = false;
    Step(32); // half a second at 90 degrees per second
    const glm::vec3 fwd = spinning->transform()->forward();
    // The absolute value leaves the direction of the spin open: 32 frames of 1/64 s at 90 degrees
    // per second give 45 degrees, so x is about 0.707 either way.
    EXPECT_NEAR(std::abs(fwd.x), std::sin(glm::radians(45.0f)), 1e-3f);
    EXPECT_NEAR(still->transform()->forward().z, 1.0f, 1e-6f);
}

} // namespace
