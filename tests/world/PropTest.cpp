/*
 * Checks three prop components, each by itself: the pull of a magnet, an explosion with its reset,
 * and an effect that counts events from a pickup below it. The pull is computed on request without
 * stepping, while the explosion needs frames to pass before its pieces move.
 */
#include <glm/geometric.hpp>

#include "engine/physics/Rigidbody.h"
#include "world/PropExplosion.h"
#include "world/PropImpactEffect.h"
#include "world/PropMagnet.h"
#include "world/WorldFixture.h"

using namespace worldtest;

namespace {

class PropTest : public WorldFixture {};

TEST_F(PropTest, MagnetPullsByDistanceStrongerForwards)
{
    engine::GameObject* target = engine::GameObject::Create("Target");
    engine::GameObject* prop = engine::GameObject::Create("Prop");
    prop->AddComponent<engine::Rigidbody>();
    auto* magnet = prop->AddComponent<korvan::PropMagnet>();
    magnet->target = target->transform();
    struct Case {
        glm::vec3 at;
        glm::vec3 pull;
    };
    // At distance 10 the pull is 50 towards a target in front but only 20 towards one behind. It
    // is zero from 15 on, and the case at exactly 15 pins that edge.
    for (const Case& c : {Case{{0, 0, 10}, {0, 0, 50}}, Case{{0, 0, -10}, {0, 0, -20}}, Case{{0, 0, 15}, {0, 0, 0}},
                          Case{{0, 0, 16}, {0, 0, 0}}}) {
        SCOPED_TRACE(c.at.z);
        target->transform()->SetPosition(c.at);
        const glm::vec3 p = magnet->Pull();
        EXPECT_NEAR(glm::distance(p, c.pull), 0.0f, 1e-3f);
    }
}

TEST_F(PropTest, ExplosionThrowsPiecesAndAResetPutsThePayloadBack)
{
    engine::GameObject* prop = engine::GameObject::Create("Crate");
    engine::GameObject* shell = engine::GameObject::Create("Shell", prop->transform());
    engine::GameObject* payload = engine::GameObject::Create("Pieces", prop->transform());
    std::vector<engine::Rigidbody*> pieces;
    for (int i = 0; i < 3; ++i) {
        engine::GameObject* piece = engine::GameObject::Create("Piece", payload->transform());
        // The pieces stand at x = -1, 0 and 1, so the outer two should fly apart to either side.
        piece->transform()->SetLocalPosition({static_cast<float>(i) - 1.0f, 0.5f, 0.0f});
        piece->AddComponent<engine::SphereCollider>()->SetRadius(0.2f);
        pieces.push_back(piece->AddComponent<engine::Rigidbody>());
    }
    auto* explosion = prop->AddComponent<korvan::PropExplosion>();
    explosion->payload = payload->transform();
    explosion->shell = shell;
    explosion->explosionForce = 500.0f;

    explosion->Reset(); // before any explosion: untouched
    EXPECT_TRUE(shell->activeSelf());
    // A reset after an explosion makes pieces kinematic, so this shows that the early one did
    // nothing.
    EXPECT_FALSE(pieces[0]->isKinematic());

    explosion->Explode();
    EXPECT_FALSE(shell->activeSelf());
    Step(8);
    EXPECT_LT(pieces[0]->transform()->localPosition().x, -1.0f); // thrown apart from the centre
    EXPECT_GT(pieces[2]->transform()->localPosition().x, 1.0f);
    // Collisions are off just after the blast, here at 8 frames, and must be back by frame 72, a
    // little over a second in.
    EXPECT_FALSE(pieces[0]->detectCollisions());
    Step(64);
    EXPECT_TRUE(pieces[0]->detectCollisions());

    // One piece left its payload: it keeps its pose; the others go back.
    pieces[2]->transform()->SetParent(nullptr, true);
    const glm::vec3 loose = pieces[2]->transform()->position();
    // Nothing calls Reset here: switching the prop off and on has to trigger it.
    prop->SetActive(false);
    prop->SetActive(true);
    EXPECT_TRUE(shell->activeSelf());
    EXPECT_EQ(pieces[0]->transform()->localPosition(), glm::vec3(-1.0f, 0.5f, 0.0f));
    EXPECT_TRUE(pieces[0]->isKinematic());
    EXPECT_EQ(pieces[2]->transform()->position(), loose);
}

TEST_F(PropTest, ImpactEffectListensToUngroundablesBelowIt)
{
    engine::GameObject* prop = engine::GameObject::Create("Stand");
    // The prop stays off while the coin and the effect are put in place, so the effect is first
    // enabled with the coin already below it to be found.
    prop->SetActive(false);
    korvan::Pickup* coin = MakePickup("Coin");
    coin->transform()->SetParent(prop->transform());
    auto* impact = prop->AddComponent<korvan::PropImpactEffect>();
    prop->SetActive(true);
    // Raises the event by hand, so no collect or manager is involved in the count.
    coin->onUnground()();
    EXPECT_EQ(impact->impacts, 1);
}

} // namespace
