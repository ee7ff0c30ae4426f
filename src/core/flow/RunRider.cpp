/*
 * Assembles the player's rider in code: a kinematic root with a character controller, a board, and
 * a body of jointed boxes taken from one limb table. Build creates the root inactive, hangs the
 * board and MakeBody's result below it, adds the components and fills in their references. Only
 * then does it activate the body and the root and load the controller. Limbs are found by name or
 * path while building, so a renamed node must be renamed in those lookups too.
 */
#include "core/flow/RunRider.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/Board.h"
#include "rider/Head.h"
#include "rider/Korvan.h"
#include "rider/Rider.h"
#include "rider/RiderBone.h"
#include "rider/RiderHead.h"
#include "rider/SkateController.h"
#include "rider/SkateMovementData.h"
#include "rider/TrickController.h"

namespace korvan {

namespace {

struct Limb {
    const char* name;
    // Must name an earlier row, because MakeBody searches only the limbs it has already made. A
    // null parent also means the main loop adds no joint.
    const char* parent; // nullptr: the body itself
    // Measured from the parent's node, so offsets add up down the chain: the head sits at 1.3 +
    // 0.4 = 1.7 above the body.
    glm::vec3 offset;
    glm::vec3 size;
    float mass;
    engine::Color colour;
};

const engine::Color SHIRT{0.95f, 0.45f, 0.15f, 1.0f};
const engine::Color TROUSERS{0.18f, 0.25f, 0.45f, 1.0f};
const engine::Color SKIN{0.92f, 0.74f, 0.6f, 1.0f};

const std::vector<Limb>& Limbs()
{
    // Offsets and sizes depend on each other. The left lower leg is centred at 0.95 - 0.25 - 0.4 =
    // 0.3, and half its 0.34 height puts its underside at 0.13, just above the board's top at 0.1
    // + 0.025 = 0.125.
    static const std::vector<Limb> limbs = {
        {"Pelvis", nullptr, {0.0f, 0.95f, 0.0f}, {0.34f, 0.2f, 0.2f}, 10.0f, TROUSERS},
        {"UpperLegLeft", "Pelvis", {-0.1f, -0.25f, 0.0f}, {0.12f, 0.3f, 0.12f}, 5.0f, TROUSERS},
        {"LowerLegLeft", "UpperLegLeft", {0.0f, -0.4f, 0.0f}, {0.11f, 0.34f, 0.11f}, 4.0f, TROUSERS},
        {"UpperLegRight", "Pelvis", {0.1f, -0.25f, 0.0f}, {0.12f, 0.3f, 0.12f}, 5.0f, TROUSERS},
        {"LowerLegRight", "UpperLegRight", {0.0f, -0.4f, 0.0f}, {0.11f, 0.34f, 0.11f}, 4.0f, TROUSERS},
        {"MiddleSpine", nullptr, {0.0f, 1.3f, 0.0f}, {0.38f, 0.45f, 0.22f}, 12.0f, SHIRT},
        {"Head", "MiddleSpine", {0.0f, 0.4f, 0.0f}, {0.24f, 0.26f, 0.24f}, 4.0f, SKIN},
        {"UpperArmLeft", "MiddleSpine", {-0.28f, 0.14f, 0.0f}, {0.16f, 0.09f, 0.09f}, 2.5f, SHIRT},
        {"LowerArmLeft", "UpperArmLeft", {-0.28f, 0.0f, 0.0f}, {0.22f, 0.08f, 0.08f}, 1.5f, SKIN},
        {"UpperArmRight", "MiddleSpine", {0.28f, 0.14f, 0.0f}, {0.16f, 0.09f, 0.09f}, 2.5f, SHIRT},
        {"LowerArmRight", "UpperArmRight", {0.28f, 0.0f, 0.0f}, {0.22f, 0.08f, 0.08f}, 1.5f, SKIN},
    };
    return limbs;
}

// Depth-first search by exact name. The root itself is not tested, a child's whole subtree is
// searched before its next sibling, and nullptr means no match.
engine::Transform* FindDeep(engine::Transform* root, const std::string& name)
{
    for (size_t i = 0; i < root->childCount(); ++i) {
        engine::Transform* c = root->GetChild(i);
        if (c->gameObject()->name() == name)
            return c;
        if (engine::Transform* d = FindDeep(c, name))
            return d;
    }
    return nullptr;
}

// A lit block of `size` drawn at the node (a child, so the node keeps its scale).
void Draw(engine::Transform* node, const glm::vec3& size, const engine::Color& colour)
{
    // One unit cube serves every block. The child's scale gives the size, and each block has its
    // own material so that colours stay separate.
    static std::shared_ptr<engine::Mesh> cube = engine::Primitives::Cube(1.0f);
    engine::GameObject* shape = engine::GameObject::Create("Shape");
    shape->transform()->SetParent(node, false);
    shape->transform()->SetLocalScale(size);
    shape->AddComponent<engine::MeshFilter>()->SetSharedMesh(cube);
    auto material = std::make_shared<engine::Material>("Lit");
    material->color = colour;
    shape->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
}

engine::GameObject* MakeBody(engine::Transform* parent)
{
    engine::GameObject* body = engine::GameObject::Create("Body");
    // Stays inactive until Build switches it on, once the limbs, joints and references are in
    // place.
    body->SetActive(false);
    body->transform()->SetParent(parent, false);
    for (const Limb& b : Limbs()) {
        // The parent must be found, since the joint code below dereferences p. For LowerLegLeft
        // this returns UpperLegLeft, made in the pass before.
        engine::Transform* p = b.parent ? FindDeep(body->transform(), b.parent) : body->transform();
        engine::GameObject* go = engine::GameObject::Create(b.name);
        go->SetLayer(RunRider::LAYER_RIDER);
        // Parented before any component is added, so the components join a node already below the
        // inactive body.
        go->transform()->SetParent(p, false);
        go->transform()->SetLocalPosition(b.offset);
        go->AddComponent<engine::BoxCollider>()->SetSize(b.size);
        auto* rb = go->AddComponent<engine::Rigidbody>();
        rb->SetMass(b.mass);
        rb->SetDrag(0.1f);
        rb->SetAngularDrag(0.5f);
        go->AddComponent<RiderBone>();
        if (b.parent) {
            auto* joint = go->AddComponent<engine::CharacterJoint>();
            // The parent's rigidbody exists by now because its row came earlier and every row adds
            // one.
            joint->SetConnectedBody(p->gameObject()->GetComponent<engine::Rigidbody>());
            joint->SetTwistLimits(-20.0f, 20.0f);
            joint->SetSwingLimits(30.0f, 30.0f);
        }
        Draw(go->transform(), b.size, b.colour);
    }
    // Pelvis and MiddleSpine are siblings without a joint from the loop. This one ties the upper
    // and lower halves together; without it they would be two separate ragdoll pieces. It swings
    // less than the limbs, 20 against 30.
    engine::Transform* spine = body->transform()->Find("MiddleSpine");
    auto* spineJoint = spine->gameObject()->AddComponent<engine::CharacterJoint>();
    spineJoint->SetConnectedBody(body->transform()->Find("Pelvis")->gameObject()->GetComponent<engine::Rigidbody>());
    spineJoint->SetTwistLimits(-20.0f, 20.0f);
    spineJoint->SetSwingLimits(20.0f, 20.0f);
    for (const char* side : {"Left", "Right"}) {
        // The full path is needed here because the lower arm is a grandchild of the spine, not a
        // direct child of the body.
        engine::Transform* lower = body->transform()->Find(std::string("MiddleSpine/UpperArm") + side + "/LowerArm" + side);
        engine::GameObject* hand = engine::GameObject::Create(std::string("Hand") + side);
        hand->transform()->SetParent(lower, false);
        // Left is negative x. The lower arm's box ends 0.11 from its centre, so a hand at 0.15
        // lies 0.04 beyond it.
        hand->transform()->SetLocalPosition({std::string(side) == "Left" ? -0.15f : 0.15f, 0.0f, 0.0f});
    }
    engine::Transform* head = body->transform()->Find("MiddleSpine/Head");
    // The face and star nodes are already below the head when RiderHead is added.
    for (const char* face : Head::FACE_NAMES)
        engine::GameObject::Create(face)->transform()->SetParent(head, false);
    engine::GameObject::Create("Stars")->transform()->SetParent(head, false);
    head->gameObject()->AddComponent<RiderHead>();
    body->AddComponent<Rider>();
    return body;
}

} // namespace

void RunRider::NameLayers()
{
    Layers::NameAll();
}

RunRider RunRider::Build(const glm::vec3& feet)
{
    RunRider r;
    r.root = engine::GameObject::Create("Korvan");
    // Keeps the rider off while it is only partly built; the last steps below switch it on.
    r.root->SetActive(false);
    r.root->SetLayer(LAYER_KORVAN);
    r.root->transform()->SetPosition(feet + glm::vec3(0.0f, 0.1f, 0.0f));
    auto* collider = r.root->AddComponent<engine::CharacterController>();
    collider->SetCenter({0.0f, 1.0f, 0.0f});
    collider->SetRadius(0.3f);
    collider->SetHeight(1.6f);
    collider->SetSlopeLimit(80.0f);
    collider->SetStepOffset(0.3f);
    collider->SetSkinWidth(0.01f);
    // Kinematic, so forces and gravity do not move the root.
    r.root->AddComponent<engine::Rigidbody>()->SetKinematic(true);
    engine::GameObject* character = engine::GameObject::Create("Character");
    character->transform()->SetParent(r.root->transform(), false);
    engine::GameObject* korvanNode = engine::GameObject::Create("Korvan");
    korvanNode->transform()->SetParent(character->transform(), false);
    engine::GameObject* riderNode = engine::GameObject::Create("Rider");
    riderNode->transform()->SetParent(korvanNode->transform(), false);
    // Two nested nodes share the name Board: the outer one is the spawn point, the inner one
    // carries the collider, the rigidbody and the Board component.
    engine::GameObject* boardRoot = engine::GameObject::Create("Board");
    boardRoot->transform()->SetParent(character->transform(), false);
    engine::GameObject* boardNode = engine::GameObject::Create("Board");
    boardNode->SetLayer(LAYER_BOARD);
    boardNode->transform()->SetParent(boardRoot->transform(), false);
    boardNode->transform()->SetLocalPosition({0.0f, 0.1f, 0.0f});
    boardNode->AddComponent<engine::BoxCollider>()->SetSize({0.24f, 0.05f, 0.85f});
    auto* boardBody = boardNode->AddComponent<engine::Rigidbody>();
    boardBody->SetMass(2.0f);
    boardBody->SetKinematic(true);
    Draw(boardNode->transform(), {0.24f, 0.05f, 0.85f}, {0.85f, 0.15f, 0.2f, 1.0f});
    for (const char* foot : {"FrontFoot", "RearFoot"})
        engine::GameObject::Create(foot)->transform()->SetParent(boardNode->transform(), false);
    r.board = boardNode->AddComponent<Board>();
    r.riderSpawn = riderNode->transform();
    r.boardSpawn = boardRoot->transform();
    Rider* body = MakeBody(riderNode->transform())->GetComponent<Rider>();
    r.korvan = r.root->AddComponent<Korvan>();
    r.tricks = r.root->AddComponent<TrickController>();
    r.controller = r.root->AddComponent<SkateController>();
    r.controller->config = SkateMovementData::Default();
    // Each layer number becomes one bit, so the mask covers both the environment and the grind
    // layers.
    r.controller->environmentMask = (1 << LAYER_ENVIRONMENT) | (1 << LAYER_GRIND);
    // The extra 1 is the bit of layer 0, so objects on that layer match the hazard mask as well.
    r.controller->hazardMask = (1 << LAYER_HAZARD) | 1;
    r.korvan->riderSpawn = r.riderSpawn;
    r.korvan->boardSpawn = r.boardSpawn;
    // The body is switched on while the root is still off, so activating the root brings up the
    // whole rider together.
    body->gameObject()->SetActive(true);
    r.root->SetActive(true);
    // Load and then Ground run on an active rider whose config, masks and spawn points are already
    // set.
    r.controller->Load();
    r.controller->Ground();
    return r;
}

} // namespace korvan
