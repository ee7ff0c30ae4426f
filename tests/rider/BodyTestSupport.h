/*
 * Builds complete riders for tests out of plain engine objects, with no assets needed. A table of
 * bones drives the making of a jointed body, and the whole-rider builder places that body and a
 * board under one root next to the controller, trick and rider components. Everything is put
 * together while inactive, so components start with their children and references in place;
 * activation, loading and grounding follow in that order.
 */
#pragma once

#include <string>
#include <vector>

#include "RiderTestSupport.h"

#include "engine/physics/CharacterJoint.h"
#include "rider/Board.h"
#include "rider/IKController.h"
#include "rider/IWorldSection.h"
#include "rider/Korvan.h"
#include "rider/Rider.h"
#include "rider/RiderBone.h"
#include "rider/RiderHead.h"
#include "rider/TrickController.h"

namespace bodytest {

// Distinct layer numbers for the rider object, its limbs, the board and the attach points. Tests
// that depend on layer names have to register them for these numbers.
constexpr int KORVAN_LAYER = 20;
constexpr int RIDER_LAYER = 21;
constexpr int BOARD_LAYER = 22;
constexpr int ATTACH_LAYER = 23;

// The limb bones of the test body, with their parent and their offset from
// it; the order is the body's depth-first order.
struct BoneSpec {
    const char* name;
    // The parent must come earlier in the table, because the body builder looks it up among the
    // bones it has already made.
    const char* parent; // nullptr: the body itself
    glm::vec3 offset;
    glm::vec3 size;
    float mass;
};

inline const std::vector<BoneSpec>& Bones()
{
    // Built on the first call and shared by reference afterwards. The eleven masses add up to 52.
    static const std::vector<BoneSpec> bones = {
        {"Pelvis", nullptr, {0.0f, 0.95f, 0.0f}, {0.34f, 0.2f, 0.2f}, 10.0f},
        {"UpperLegLeft", "Pelvis", {-0.1f, -0.25f, 0.0f}, {0.1f, 0.26f, 0.1f}, 5.0f},
        {"LowerLegLeft", "UpperLegLeft", {0.0f, -0.4f, 0.0f}, {0.09f, 0.3f, 0.09f}, 4.0f},
        {"UpperLegRight", "Pelvis", {0.1f, -0.25f, 0.0f}, {0.1f, 0.26f, 0.1f}, 5.0f},
        {"LowerLegRight", "UpperLegRight", {0.0f, -0.4f, 0.0f}, {0.09f, 0.3f, 0.09f}, 4.0f},
        {"MiddleSpine", nullptr, {0.0f, 1.3f, 0.0f}, {0.36f, 0.4f, 0.2f}, 12.0f},
        {"Head", "MiddleSpine", {0.0f, 0.38f, 0.0f}, {0.22f, 0.24f, 0.22f}, 4.0f},
        {"UpperArmLeft", "MiddleSpine", {-0.26f, 0.14f, 0.0f}, {0.14f, 0.08f, 0.08f}, 2.5f},
        {"LowerArmLeft", "UpperArmLeft", {-0.28f, 0.0f, 0.0f}, {0.2f, 0.07f, 0.07f}, 1.5f},
        {"UpperArmRight", "MiddleSpine", {0.26f, 0.14f, 0.0f}, {0.14f, 0.08f, 0.08f}, 2.5f},
        {"LowerArmRight", "UpperArmRight", {0.28f, 0.0f, 0.0f}, {0.2f, 0.07f, 0.07f}, 1.5f},
    };
    return bones;
}

// The node of that name anywhere below `root`.
inline engine::Transform* FindDeep(engine::Transform* root, const std::string& name)
{
    // Goes through each child's whole subtree before the next sibling and returns the first match,
    // so with duplicate names the earliest in that order wins. The root itself is not tested, and
    // the result is null if nothing matches.
    for (size_t i = 0; i < root->childCount(); ++i) {
        engine::Transform* c = root->GetChild(i);
        if (c->gameObject()->name() == name)
            return c;
        if (engine::Transform* d = FindDeep(c, name))
            return d;
    }
    return nullptr;
}

// A jointed humanoid body with a rider body component, limbs on the rider
// layer, a head with its faces and stars, and hands at the paths the body
// looks for. Built inactive below `parent`; the caller activates it.
inline engine::GameObject* MakeBody(engine::Transform* parent, const std::string& name = "Body")
{
    engine::GameObject* body = engine::GameObject::Create(name);
    body->SetActive(false);
    body->transform()->SetParent(parent, false);
    for (const BoneSpec& b : Bones()) {
        engine::Transform* p = b.parent ? FindDeep(body->transform(), b.parent) : body->transform();
        engine::GameObject* go = engine::GameObject::Create(b.name);
        go->SetLayer(RIDER_LAYER);
        // Keeps local values instead of the world pose, so the offsets add up along the chain: the
        // head ends at 1.3 + 0.38 = 1.68 above the body.
        go->transform()->SetParent(p, false);
        go->transform()->SetLocalPosition(b.offset);
        go->AddComponent<engine::BoxCollider>()->SetSize(b.size);
        auto* rb = go->AddComponent<engine::Rigidbody>();
        rb->SetMass(b.mass);
        rb->SetDrag(0.1f);
        rb->SetAngularDrag(0.5f);
        go->AddComponent<korvan::RiderBone>();
        // The pelvis and the spine have no parent bone and get no joint here. The spine's follows
        // after the loop, which leaves the pelvis as the one bone without a joint.
        if (b.parent) {
            auto* joint = go->AddComponent<engine::CharacterJoint>();
            joint->SetConnectedBody(p->gameObject()->GetComponent<engine::Rigidbody>());
            joint->SetTwistLimits(-20.0f, 20.0f);
            joint->SetSwingLimits(30.0f, 30.0f);
        }
    }
    // The spine hangs from the pelvis.
    engine::Transform* spine = body->transform()->Find("MiddleSpine");
    // In the hierarchy the spine is the pelvis's sibling, so this joint is what holds the upper
    // and lower halves together in the simulation.
    auto* spineJoint = spine->gameObject()->AddComponent<engine::CharacterJoint>();
    spineJoint->SetConnectedBody(body->transform()->Find("Pelvis")->gameObject()->GetComponent<engine::Rigidbody>());
    spineJoint->SetTwistLimits(-20.0f, 20.0f);
    spineJoint->SetSwingLimits(20.0f, 20.0f);
    // Hands (no bodies of their own), faces and stars.
    for (const char* side : {"Left", "Right"}) {
        // Needs the full path, as this lookup starts from the body, unlike the search by bare name
        // above.
        engine::Transform* lower = body->transform()->Find(std::string("MiddleSpine/UpperArm") + side + "/LowerArm" + side);
        engine::GameObject* hand = engine::GameObject::Create(std::string("Hand") + side);
        hand->transform()->SetParent(lower, false);
        // The arms stretch out sideways, so the left hand continues towards negative x and the
        // right one towards positive x.
        hand->transform()->SetLocalPosition({std::string(side) == "Left" ? -0.15f : 0.15f, 0.0f, 0.0f});
    }
    engine::Transform* head = body->transform()->Find("MiddleSpine/Head");
    for (const char* face : korvan::Head::FACE_NAMES) {
        engine::GameObject* f = engine::GameObject::Create(face);
        f->transform()->SetParent(head, false);
    }
    engine::GameObject* stars = engine::GameObject::Create("Stars");
    stars->transform()->SetParent(head, false);
    // Added after the faces and stars, so they are already below the head when the component
    // starts.
    head->gameObject()->AddComponent<korvan::RiderHead>();
    body->AddComponent<korvan::Rider>();
    return body;
}

// A whole rider object: controller, trick component, rider object, the
// body on the rider node and the board on the board node, loaded and
// standing at `feet` (its board's trucks on the ground there).
struct WholeRider {
    // Plain pointers into the object tree below root; the struct owns none of them.
    engine::GameObject* root = nullptr;
    korvan::SkateController* controller = nullptr;
    korvan::TrickController* tricks = nullptr;
    korvan::Korvan* korvan = nullptr;
    korvan::Rider* body = nullptr;
    korvan::Board* board = nullptr;
    engine::Transform* riderSpawn = nullptr;
    engine::Transform* boardSpawn = nullptr;
};

inline WholeRider MakeWholeRider(const glm::vec3& feet, std::shared_ptr<korvan::SkateMovementData> config,
                                 const std::string& name = "Korvan")
{
    WholeRider r;
    r.root = engine::GameObject::Create(name);
    r.root->SetActive(false);
    r.root->SetLayer(KORVAN_LAYER);
    // The root stands above the ground by the height of the trucks, so that the wheels, not the
    // root, touch at `feet`.
    r.root->transform()->SetPosition(feet + glm::vec3(0.0f, ridertest::TRUCK_HEIGHT, 0.0f));
    auto* collider = r.root->AddComponent<engine::CharacterController>();
    collider->SetCenter({0.0f, 1.0f, 0.0f});
    collider->SetRadius(0.3f);
    collider->SetHeight(1.6f);
    auto* rb = r.root->AddComponent<engine::Rigidbody>();
    // Kinematic, so the controller places the rider and physics forces do not.
    rb->SetKinematic(true);
    engine::GameObject* character = engine::GameObject::Create("Character");
    character->transform()->SetParent(r.root->transform(), false);
    engine::GameObject* korvanNode = engine::GameObject::Create("Korvan");
    korvanNode->transform()->SetParent(character->transform(), false);
    engine::GameObject* riderNode = engine::GameObject::Create("Rider");
    riderNode->transform()->SetParent(korvanNode->transform(), false);
    // Two nested nodes share the name Board: the outer is the bare spawn node, the inner holds the
    // collider, the body and the component. A search by name from the root meets the outer one
    // first.
    engine::GameObject* boardRoot = engine::GameObject::Create("Board");
    boardRoot->transform()->SetParent(character->transform(), false);
    engine::GameObject* boardNode = engine::GameObject::Create("Board");
    boardNode->SetLayer(BOARD_LAYER);
    boardNode->transform()->SetParent(boardRoot->transform(), false);
    boardNode->AddComponent<engine::BoxCollider>()->SetSize({0.22f, 0.05f, 0.8f});
    auto* boardBody = boardNode->AddComponent<engine::Rigidbody>();
    boardBody->SetMass(2.0f);
    boardBody->SetKinematic(true);
    // The foot nodes exist before the board component is added, ready for it to find.
    for (const char* foot : {"FrontFoot", "RearFoot"})
        engine::GameObject::Create(foot)->transform()->SetParent(boardNode->transform(), false);
    r.board = boardNode->AddComponent<korvan::Board>();
    r.riderSpawn = riderNode->transform();
    r.boardSpawn = boardRoot->transform();
    r.body = MakeBody(riderNode->transform())->GetComponent<korvan::Rider>();
    r.korvan = r.root->AddComponent<korvan::Korvan>();
    r.tricks = r.root->AddComponent<korvan::TrickController>();
    r.controller = r.root->AddComponent<korvan::SkateController>();
    // The pointer is shared, so riders built from the same config all see a later change to its
    // values.
    r.controller->config = config;
    // The mask holds one bit per layer, so the layer number has to be shifted into place.
    r.controller->environmentMask = 1 << ridertest::ENVIRONMENT;
    r.korvan->riderSpawn = r.riderSpawn;
    r.korvan->boardSpawn = r.boardSpawn;
    // The body is still inactive in effect after this, because its root is. Activating the root
    // then starts the body and the other components together, with config and spawn nodes already
    // assigned.
    r.body->gameObject()->SetActive(true);
    r.root->SetActive(true);
    // Loading needs the active components, and grounding comes last so that the caller receives a
    // loaded rider already standing on the road. The ground must therefore exist before this
    // function is called.
    r.controller->Load();
    r.controller->Ground();
    return r;
}

} // namespace bodytest
