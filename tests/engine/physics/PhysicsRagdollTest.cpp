/*
 * Builds a jointed humanoid from rigid bodies and checks that physics joints hold, break and
 * follow as expected. BuildRagdoll uses AddLimb and Connect so that each limb after the pelvis is
 * a transform child of its parent limb and is also tied to that limb's body by a joint. Thrown as
 * dynamic bodies, the limbs are moved by the simulation and the joints must keep them together;
 * made kinematic, they follow the transform hierarchy instead, and JointGap measures both cases. A
 * further scenario hangs single boxes from joints that have no connected body and overloads one of
 * them.
 */
#include <string>
#include <vector>

#include "PhysicsTestSupport.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"

using namespace engine;
using namespace physicstest;

namespace {

class PhysicsRagdollTest : public PhysicsFixture {
protected:
    struct Limb {
        Rigidbody* body;
        Joint* joint; // to its parent limb, or nullptr for the pelvis
    };

    // A limb object under `parent` at a local offset, with a capsule or box.
    Rigidbody* AddLimb(const std::string& name, Transform* parent, const glm::vec3& offset, bool capsule,
                       const glm::vec3& size, float mass) {
        GameObject* go = GameObject::Create(name, parent);
        go->transform()->SetLocalPosition(offset);
        if (capsule) {
            auto* c = go->AddComponent<CapsuleCollider>();
            c->SetRadius(size.x);
            c->SetHeight(size.y);
            // With a height of 0.35 the centre lies at -0.175, so the capsule reaches from the
            // object's origin down to -0.35, where BuildRagdoll puts the next limb. The box limbs
            // stay centred on their origin, which is why the spine and head joints set an anchor
            // and the arm and leg joints do not.
            c->SetCenter({0, -size.y * 0.5f, 0}); // hangs below its joint
        } else {
            go->AddComponent<BoxCollider>()->SetSize(size);
        }
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetMass(mass);
        rb->SetInterpolation(RigidbodyInterpolation::Interpolate);
        rb->SetCollisionDetectionMode(CollisionDetectionMode::Continuous);
        return rb;
    }

    template <class J>
    J* Connect(Rigidbody* child, Rigidbody* parent) {
        // The joint goes on the child, so j->transform() in JointGap is the child's transform and
        // the connected body is the parent's. J has to derive from Joint, because the result is
        // stored in a Limb.
        auto* j = child->gameObject()->AddComponent<J>();
        j->SetConnectedBody(parent);
        return j;
    }

    // A humanoid of boxes and capsules, standing with the pelvis at `at`.
    std::vector<Limb> BuildRagdoll(const glm::vec3& at) {
        GameObject* root = GameObject::Create("Ragdoll");
        root->transform()->SetPosition(at);
        std::vector<Limb> limbs;
        Rigidbody* pelvis = AddLimb("Pelvis", root->transform(), {0, 0, 0}, false, {0.4f, 0.25f, 0.25f}, 10);
        limbs.push_back({pelvis, nullptr});
        Rigidbody* spine = AddLimb("MiddleSpine", pelvis->transform(), {0, 0.35f, 0}, false, {0.4f, 0.4f, 0.22f}, 10);
        auto* back = Connect<CharacterJoint>(spine, pelvis);
        // The spine's centre is 0.35 above the pelvis, so this anchor lies 0.15 above the pelvis
        // centre: on the bottom face of the spine box and just clear of the pelvis box, whose top
        // is at 0.125.
        back->SetAnchor({0, -0.2f, 0});
        back->SetAxis({0, 1, 0});
        back->SetSwingAxis({1, 0, 0});
        back->SetTwistLimits(-20, 20);
        back->SetSwingLimits(30, 20);
        limbs.push_back({spine, back});
        Rigidbody* head = AddLimb("Head", spine->transform(), {0, 0.35f, 0}, false, {0.2f, 0.2f, 0.2f}, 3);
        auto* neck = Connect<CharacterJoint>(head, spine);
        neck->SetAnchor({0, -0.15f, 0});
        neck->SetAxis({0, 1, 0});
        limbs.push_back({head, neck});
        // One pass per side, with the sign mirroring the x offsets. The shoulder at 0.3 less the
        // arm's radius of 0.07 leaves 0.23, outside the spine's half width of 0.2, so the arm does
        // not start inside the torso.
        for (float side : {-1.0f, 1.0f}) {
            const std::string s = side < 0 ? "Left" : "Right";
            Rigidbody* upperArm = AddLimb("UpperArm" + s, spine->transform(), {0.3f * side, 0.15f, 0}, true,
                                          {0.07f, 0.35f, 0}, 2);
            auto* shoulder = Connect<CharacterJoint>(upperArm, spine);
            shoulder->SetAxis({0, -1, 0});
            limbs.push_back({upperArm, shoulder});
            Rigidbody* lowerArm = AddLimb("LowerArm" + s, upperArm->transform(), {0, -0.35f, 0}, true,
                                          {0.06f, 0.3f, 0}, 1.5f);
            auto* elbow = Connect<HingeJoint>(lowerArm, upperArm);
            elbow->SetAxis({1, 0, 0});
            elbow->SetUseLimits(true);
            // Elbow and knee turn about the same axis but have limits on opposite sides of zero,
            // so they bend in opposite directions. Both start at 0, the straight end of their
            // range.
            elbow->SetLimits({-90, 0});
            limbs.push_back({lowerArm, elbow});
            Rigidbody* upperLeg = AddLimb("UpperLeg" + s, pelvis->transform(), {0.12f * side, -0.15f, 0}, true,
                                          {0.09f, 0.45f, 0}, 5);
            auto* hip = Connect<CharacterJoint>(upperLeg, pelvis);
            hip->SetAxis({0, -1, 0});
            limbs.push_back({upperLeg, hip});
            Rigidbody* lowerLeg = AddLimb("LowerLeg" + s, upperLeg->transform(), {0, -0.45f, 0}, true,
                                          {0.07f, 0.45f, 0}, 4);
            auto* knee = Connect<HingeJoint>(lowerLeg, upperLeg);
            knee->SetAxis({1, 0, 0});
            knee->SetUseLimits(true);
            knee->SetLimits({0, 120});
            limbs.push_back({lowerLeg, knee});
        }
        // The pelvis is the first entry and a parent always comes before its children; the flight
        // check reads limbs[0] as the pelvis.
        return limbs;
    }

    // Distance between where a joint sits on its own body and on the other.
    static float JointGap(const Joint& j) {
        // Both anchors are taken to world space, so the result is in world units and is near zero
        // while the joint holds. The joint must have a connected body, since it is dereferenced
        // here; a joint held to the world cannot be passed in.
        const glm::vec3 own = j.transform()->TransformPoint(j.anchor());
        const glm::vec3 other = j.connectedBody()->transform()->TransformPoint(j.connectedAnchor());
        return glm::length(own - other);
    }
};

TEST_F(PhysicsRagdollTest, ThrownRagdollComesToRestInOnePiece) {
    Ground();
    std::vector<Limb> limbs = BuildRagdoll({0, 3, 0});
    for (const Limb& l : limbs) {
        if (l.joint != nullptr) {
            EXPECT_TRUE(l.joint->isActive()) << l.body->gameObject()->name();
            // No step has run yet, so this checks the anchors as the joint set them up, before the
            // solver can pull anything together.
            EXPECT_LT(JointGap(*l.joint), 1e-3f);
        }
        // Thrown forwards and up, spinning, as a crash ejects it.
        l.body->SetVelocity({1, 4, 8});
        // Every limb gets the same linear velocity and its own spin, which is not how one rigid
        // figure would turn, so the joints have to work from the first step.
        l.body->SetAngularVelocity({3, 0, 2});
    }
    RunSeconds(0.5f);
    // At 8 m/s for 0.5 s the pelvis would travel 4 m; asking for 2 leaves room for the pull of the
    // other limbs.
    EXPECT_GT(limbs[0].body->transform()->position().z, 2.0f) << "it flew";
    RunSeconds(12.0f);
    float fastest = 0.0f;
    for (const Limb& l : limbs) {
        fastest = std::max(fastest, glm::length(l.body->velocity()));
        EXPECT_GT(l.body->transform()->position().y, 0.0f) << l.body->gameObject()->name() << " above the ground";
        // A doll still standing would have its pelvis about 0.15 + 0.45 + 0.45 = 1.05 above its
        // feet, with spine and head higher still, so it would fail this bound.
        EXPECT_LT(l.body->transform()->position().y, 1.0f) << l.body->gameObject()->name() << " lying down";
        if (l.joint != nullptr) {
            EXPECT_LT(JointGap(*l.joint), 0.05f) << l.body->gameObject()->name() << " still attached";
        }
    }
    EXPECT_LT(fastest, 0.2f) << "at rest";
}

TEST_F(PhysicsRagdollTest, JointsHoldToTheWorldAndBreakPastTheirLimit) {
    // No ground is made in this test, so whatever a joint lets go of keeps falling.
    Physics::SetGravity({0, -9.81f, 0});
    // A weight hanging from a fixed point in the world by a hinge.
    Rigidbody* weight = BodyBox("Weight", {0, 5, 0}, glm::vec3(0.5f), 10.0f);
    auto* hinge = weight->gameObject()->AddComponent<HingeJoint>();
    // No connected body is set, so the hinge holds to the world. The anchor is 1 above the centre
    // of a box at height 5, which puts the pivot at height 6, outside the box.
    hinge->SetAnchor({0, 1, 0});
    // Turning about z keeps the swing in the x-y plane, which is why z is expected to stay at 0
    // below.
    hinge->SetAxis({0, 0, 1});
    EXPECT_TRUE(hinge->isActive());
    weight->SetVelocity({3, 0, 0});
    RunSeconds(2.0f);
    const glm::vec3 pivot(0, 6, 0);
    EXPECT_NEAR(glm::length(weight->transform()->position() - pivot), 1.0f, 0.02f) << "swings on the hinge";
    EXPECT_NEAR(weight->transform()->position().z, 0.0f, 1e-3f);

    // A second weight on a fixed joint that can hold 150 N: its 98 N weight
    // is fine, a heavier one breaks it.
    Rigidbody* light = BodyBox("Light", {5, 5, 0}, glm::vec3(0.5f), 10.0f);
    auto* hold = light->gameObject()->AddComponent<FixedJoint>();
    hold->SetBreakForce(150.0f);
    RunSeconds(1.0f);
    EXPECT_TRUE(hold->isActive());
    EXPECT_NEAR(light->transform()->position().y, 5.0f, 0.01f);
    // The load rises to 30 * 9.81 = 294 N, almost twice the limit. One second of free fall is
    // about 4.9 m, so dropping below 4.0 needs only a fifth of that.
    light->SetMass(30.0f);
    RunSeconds(1.0f);
    EXPECT_LT(light->transform()->position().y, 4.0f) << "fell after the joint broke";
    // The joint is looked up again because hold points to a destroyed component once the joint has
    // broken.
    EXPECT_EQ(light->gameObject()->GetComponent<FixedJoint>(), nullptr) << "a broken joint is destroyed";
}

TEST_F(PhysicsRagdollTest, KinematicLimbsFollowTheirAnimatedParents) {
    std::vector<Limb> limbs = BuildRagdoll({0, 3, 0});
    for (const Limb& l : limbs) {
        l.body->SetKinematic(true);
        l.body->SetDetectCollisions(false);
    }
    // BuildRagdoll returns only the limbs, so their common root is found by its name.
    GameObject* root = GameObject::Find("Ragdoll");
    for (int i = 0; i < 30; ++i) {
        root->transform()->SetPosition({0, 3, 0.1f * static_cast<float>(i)});
        Run(1);
    }
    for (const Limb& l : limbs) {
        // The last pass sets z to 0.1 * 29 = 2.9, and no limb has a z offset of its own. Reading
        // the body's position rather than the transform's shows that the physics side has followed
        // the hierarchy.
        EXPECT_NEAR(l.body->position().z, 2.9f, 1e-3f) << l.body->gameObject()->name();
        if (l.joint != nullptr) {
            EXPECT_LT(JointGap(*l.joint), 1e-3f);
        }
    }
}

} // namespace
