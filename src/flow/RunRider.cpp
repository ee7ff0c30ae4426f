#include "flow/RunRider.h"

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/Global.h"
#include "course/TriggerZone.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/LayerMask.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"
#include "rider/AttachPoint.h"
#include "rider/AudioZone.h"
#include "rider/Board.h"
#include "rider/Head.h"
#include "rider/IKController.h"
#include "rider/Korvan.h"
#include "rider/Rider.h"
#include "rider/RiderBone.h"
#include "rider/LookAtConstraint.h"
#include "rider/RiderHead.h"
#include "rider/RiderLookAt.h"
#include "rider/SkateController.h"
#include "rider/SkateMovementData.h"
#include "rider/TrickController.h"
#include "rider/TrickState.h"
#include "flow/IntroSequence.h"
#include "shop/BoardSkin.h"
#include "shop/BoardToggle.h"
#include "shop/CharacterDataSet.h"
#include "shop/Costume.h"
#include "world/FXManager.h"

namespace korvan {

namespace {

// The trigger spheres of the rider's attach points: each reaches far enough
// to meet what comes within its cone (the chest's from ahead, the hat's
// from above) before the rider has passed it, a third of a metre a frame at
// cruising speed.
constexpr float HAT_POINT_RADIUS = 0.7f;
constexpr float TORSO_POINT_RADIUS = 0.9f;
// The crack's height above the board's origin (on the deck's top).
constexpr float DECK_CRACK_HEIGHT = 0.1f;
// Sparks a second while grinding.
constexpr float GRIND_SPARKS_RATE = 120.0f;
// The camera target's height above the rider's feet (its chest).
constexpr float CAMERA_TARGET_HEIGHT = 1.2f;

// A ragdoll limb on a bone of the rider body: its box (centred along the
// bone), mass and the limb it hangs from.
struct Limb {
    const char* name;
    const char* parent; // nullptr: the body itself
    glm::vec3 centre;
    glm::vec3 size;
    float mass;
};

const std::vector<Limb>& Limbs()
{
    static const std::vector<Limb> limbs = {
        {"Pelvis", nullptr, {0.0f, 0.0f, 0.0f}, {0.34f, 0.2f, 0.2f}, 10.0f},
        {"UpperLegLeft", "Pelvis", {0.0f, -0.21f, 0.0f}, {0.13f, 0.36f, 0.13f}, 5.0f},
        {"LowerLegLeft", "UpperLegLeft", {0.0f, -0.23f, 0.02f}, {0.12f, 0.4f, 0.12f}, 4.0f},
        {"UpperLegRight", "Pelvis", {0.0f, -0.21f, 0.0f}, {0.13f, 0.36f, 0.13f}, 5.0f},
        {"LowerLegRight", "UpperLegRight", {0.0f, -0.23f, 0.02f}, {0.12f, 0.4f, 0.12f}, 4.0f},
        {"MiddleSpine", "Pelvis", {0.0f, 0.02f, 0.0f}, {0.34f, 0.4f, 0.2f}, 12.0f},
        {"Head", "MiddleSpine", {0.0f, 0.12f, 0.0f}, {0.22f, 0.26f, 0.22f}, 4.0f},
        {"UpperArmLeft", "MiddleSpine", {-0.14f, 0.0f, 0.0f}, {0.24f, 0.1f, 0.1f}, 2.5f},
        {"LowerArmLeft", "UpperArmLeft", {-0.17f, 0.0f, 0.0f}, {0.32f, 0.09f, 0.09f}, 1.5f},
        {"UpperArmRight", "MiddleSpine", {0.14f, 0.0f, 0.0f}, {0.24f, 0.1f, 0.1f}, 2.5f},
        {"LowerArmRight", "UpperArmRight", {0.17f, 0.0f, 0.0f}, {0.32f, 0.09f, 0.09f}, 1.5f},
    };
    return limbs;
}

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

// The skinned rider body with its ragdoll: a box, a body, a bone component
// and a joint to the limb above on every limb bone; the head with its
// faces and stars; the costume that dresses it. nullptr without the model.
engine::GameObject* MakeBody(engine::Transform* parent)
{
    engine::GameObject* body = Costume::LoadModel(Global::ResourceRoot() + "/" + RunRider::BODY_MODEL);
    if (!body) {
        engine::Log::Error("the rider body model is missing");
        return nullptr;
    }
    body->SetActive(false);
    body->transform()->SetParent(parent, false);
    for (const Limb& b : Limbs()) {
        engine::Transform* bone = FindDeep(body->transform(), b.name);
        if (!bone) {
            engine::Log::Error(std::string("the rider body has no bone ") + b.name);
            continue;
        }
        engine::GameObject* go = bone->gameObject();
        go->SetLayer(RunRider::LAYER_RIDER);
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->SetCenter(b.centre);
        box->SetSize(b.size);
        auto* rb = go->AddComponent<engine::Rigidbody>();
        rb->SetMass(b.mass);
        rb->SetDrag(0.1f);
        rb->SetAngularDrag(0.5f);
        go->AddComponent<RiderBone>();
        if (!b.parent)
            continue;
        engine::Transform* above = FindDeep(body->transform(), b.parent);
        auto* joint = go->AddComponent<engine::CharacterJoint>();
        joint->SetConnectedBody(above ? above->gameObject()->GetComponent<engine::Rigidbody>() : nullptr);
        joint->SetTwistLimits(-20.0f, 20.0f);
        const float swing = std::string(b.name) == "MiddleSpine" ? 20.0f : 30.0f;
        joint->SetSwingLimits(swing, swing);
    }
    // The legs reach for the board's foot targets (front: left, rear: right).
    for (const char* foot : {"FootLeft", "FootRight"})
        if (engine::Transform* bone = FindDeep(body->transform(), foot))
            bone->gameObject()->AddComponent<IKController>();
    if (engine::Transform* head = FindDeep(body->transform(), "Head")) {
        for (const char* face : Head::FACE_NAMES)
            if (!head->Find(face))
                engine::GameObject::Create(face)->transform()->SetParent(head, false);
        engine::GameObject::Create("Stars")->transform()->SetParent(head, false);
        head->gameObject()->AddComponent<RiderHead>();
        // The head turns to the nearest vehicle or pedestrian ahead.
        head->gameObject()->AddComponent<LookAtConstraint>();
        auto* lookAt = head->gameObject()->AddComponent<RiderLookAt>();
        lookAt->layerOfInterest = engine::LayerMask((1 << Layers::VEHICLE) | (1 << Layers::PEDESTRIAN));
    }
    // The points course objects are drawn into: a hat on the head (from
    // above), a cover over the chest (from ahead: its up axis looks along
    // the ride). Each has a body of its own, so its sphere senses while the
    // limbs ride with their collisions off.
    for (const auto& [bone, name, at, up, radius, type] :
         {std::tuple{"Head", "HatPoint", glm::vec3(0.0f, 0.3f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f), HAT_POINT_RADIUS,
                     AttachPoint::AttachPointType::Hat},
          std::tuple{"MiddleSpine", "TorsoPoint", glm::vec3(0.0f, 0.05f, 0.15f), glm::vec3(0.0f, 0.0f, 1.0f),
                     TORSO_POINT_RADIUS, AttachPoint::AttachPointType::CoverTorso}})
        if (engine::Transform* parent = FindDeep(body->transform(), bone)) {
            engine::GameObject* point = engine::GameObject::Create(name);
            point->SetLayer(RunRider::LAYER_ATTACH);
            point->transform()->SetParent(parent, false);
            point->transform()->SetLocalPosition(at);
            // The body stands at rest facing +z as it is built.
            point->transform()->SetRotation(engine::Quaternion::FromToRotation(glm::vec3(0.0f, 1.0f, 0.0f), up));
            auto* sphere = point->AddComponent<engine::SphereCollider>();
            sphere->SetRadius(radius);
            sphere->SetTrigger(true);
            point->AddComponent<engine::Rigidbody>()->SetKinematic(true);
            point->AddComponent<AttachPoint>()->type = type;
        }
    // The crowd ambience: louder while pedestrians are near the rider.
    engine::GameObject* ambience = engine::GameObject::Create("AmbientAudio");
    ambience->SetLayer(RunRider::LAYER_ATTACH);
    ambience->transform()->SetParent(body->transform(), false);
    auto* sphere = ambience->AddComponent<engine::SphereCollider>();
    sphere->SetRadius(RunRider::AMBIENCE_RADIUS);
    sphere->SetTrigger(true);
    ambience->AddComponent<engine::Rigidbody>()->SetKinematic(true);
    ambience->AddComponent<TriggerZone>()->detectionLayer =
        engine::LayerMask(engine::LayerMask::GetMask({RunRider::PEDESTRIAN_LAYER}));
    ambience->AddComponent<engine::AudioSource>();
    ambience->AddComponent<AudioZone>();
    body->AddComponent<Costume>();
    body->AddComponent<Rider>();
    return body;
}

// The board: deck and trucks models are put under "Deck" and "Trucks" by its
// skin when the saved board is loaded.
Board* MakeBoard(engine::Transform* parent)
{
    engine::GameObject* boardNode = engine::GameObject::Create("Board");
    boardNode->SetLayer(RunRider::LAYER_BOARD);
    boardNode->transform()->SetParent(parent, false);
    auto* box = boardNode->AddComponent<engine::BoxCollider>();
    box->SetCenter({0.0f, 0.0f, 0.0f});
    box->SetSize({0.24f, 0.2f, 0.85f});
    auto* boardBody = boardNode->AddComponent<engine::Rigidbody>();
    boardBody->SetMass(2.0f);
    boardBody->SetKinematic(true);
    for (const char* node : {"Deck", "Trucks", "FrontFoot", "RearFoot"})
        engine::GameObject::Create(node)->transform()->SetParent(boardNode->transform(), false);
    boardNode->AddComponent<BoardSkin>();
    // The deck cracks when the rider crashes (the board's toggle shows the
    // crack; a new run's reset hides it again).
    // (Under a holder of its own: the skin rebuilds what is under the deck.)
    {
        engine::GameObject* holder = engine::GameObject::Create("Extras");
        holder->transform()->SetParent(boardNode->transform(), false);
        engine::GameObject* toggles = engine::GameObject::Create("Toggles");
        toggles->transform()->SetParent(holder->transform(), false);
        engine::GameObject* crack = engine::GameObject::Create("Crack");
        crack->transform()->SetParent(toggles->transform(), false);
        crack->transform()->SetLocalPosition({0.0f, DECK_CRACK_HEIGHT, 0.05f});
        crack->transform()->SetLocalEulerAngles({0.0f, 25.0f, 0.0f});
        crack->transform()->SetLocalScale({0.025f, 0.004f, 0.3f});
        crack->AddComponent<engine::MeshFilter>()->SetSharedMesh(engine::Primitives::Cube(1.0f));
        auto crackMaterial = std::make_shared<engine::Material>("Unlit");
        crackMaterial->color = {0.08f, 0.06f, 0.05f, 1.0f};
        crack->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(crackMaterial);
        crack->SetActive(false);
        toggles->AddComponent<BoardToggle>()->showOnCrash = {crack};
    }
    Board* board = boardNode->AddComponent<Board>();
    // The ankles above the deck by the soles' thickness.
    board->ikTargetFootOffset = {0.0f, RunRider::ANKLE_HEIGHT, 0.0f};
    // Landing dust where the wheels touch down.
    board->groundedFX = RunRider::LANDING_DUST;
    board->groundedFXPos = boardNode->transform();
    // Sparks from under the trucks while grinding: the sparks effect, made
    // to spray for as long as it plays.
    std::string error;
    const engine::GameObject* sparks = engine::Templates::Load(Global::ResourceRoot() + "/" + RunRider::GRIND_SPARKS, &error);
    engine::GameObject* emitter = sparks ? engine::Instantiate(sparks) : nullptr;
    if (auto* ps = emitter ? emitter->GetComponent<engine::ParticleSystem>() : nullptr) {
        emitter->transform()->SetParent(boardNode->transform(), false);
        emitter->transform()->SetLocalPosition({0.0f, -0.08f, 0.0f});
        ps->main.loop = true;
        ps->main.playOnAwake = false;
        ps->main.simulationSpace = engine::ParticleSystemSimulationSpace::World;
        ps->emission.rateOverTime = engine::MinMaxValue(GRIND_SPARKS_RATE);
        ps->emission.bursts.clear();
        board->grindSparks = ps;
    } else {
        engine::Log::Error("the grind sparks: " + (sparks ? std::string("no particle system") : error));
        if (emitter)
            engine::Object::Destroy(emitter);
    }
    return board;
}

// The sizes of the board a skin wears (a special board's deck and trucks
// entries carry its own sizes).
Board::Geometry GeometryOf(const BoardSkin& skin)
{
    Board::Geometry g;
    g.deckHeight = skin.deck.height;
    g.frontFootOffset = skin.deck.frontFootOffset;
    g.rearFootOffset = skin.deck.rearFootOffset;
    g.frontTruckOffset = skin.deck.frontTruckOffset;
    g.rearTruckOffset = skin.deck.rearTruckOffset;
    g.truckHeight = skin.trucks.height;
    return g;
}

// The board takes the nodes and sizes of the skin on its object: its deck
// node, its trucks (turned with the lean) and the worn parts' sizes. A board
// dressed by its skin counts as loaded.
void FollowSkin(Board& board, const BoardSkin& skin)
{
    board.frontTruck = skin.frontTruck;
    board.rearTruck = skin.rearTruck;
    board.deckRoot = skin.deckRoot;
    board.geometry = GeometryOf(skin);
    board.loaded = true;
}

} // namespace

void RunRider::InstallHooks()
{
    TrickState::RegisterType();
    Korvan::runAnimationSet.Set([]() -> std::shared_ptr<const engine::AnimatorController> {
        const CharacterDataSet::CharacterData* character = CharacterDataSet::current();
        if (!character)
            character = CharacterDataSet::GetCharacter(CharacterDataSet::Zuda);
        if (!character || character->gameController.empty())
            return nullptr;
        std::string error;
        auto set = engine::AnimatorController::Load(Global::ResourceRoot() + "/" + character->gameController, &error);
        if (!set)
            engine::Log::Error("the rider's run animation set: " + error);
        return set;
    });
    // The rider's faces wear the character's own face meshes (the first
    // character's set, or the second's for any other index).
    RiderHead::applyFaceMesh.Set([](engine::GameObject& faceObject, int32_t set, int32_t) {
        auto* filter = faceObject.GetComponent<engine::MeshFilter>();
        const CharacterDataSet::CharacterData* character = CharacterDataSet::GetCharacter(set);
        if (!filter || !character || character->face.empty())
            return;
        if (engine::MeshRef mesh =
                engine::Mesh::Load(Global::ResourceRoot() + "/" + character->face + ".glb#" + faceObject.name()))
            filter->SetSharedMesh(std::move(mesh));
    });
    Rider::loadSavedCostume.Set([](Rider& rider) {
        Costume* costume = rider.GetComponent<Costume>();
        if (!costume)
            return static_cast<int32_t>(Costume::NO_CRASH_EFFECT);
        costume->LoadSavedCostume();
        return costume->GetCrashEffect();
    });
    Rider::loadCostume.Set([](Rider& rider, const std::vector<int32_t>& parts) {
        Costume* costume = rider.GetComponent<Costume>();
        if (!costume)
            return static_cast<int32_t>(Costume::NO_CRASH_EFFECT);
        costume->LoadCostume(parts);
        return costume->GetCrashEffect();
    });
    // The board's effects (landing dust) through the world's particle manager.
    Board::spawnFx.Set([](const std::string& fx, const glm::vec3& position, const glm::quat& rotation) {
        if (FXManager::instance)
            FXManager::instance->CreateFX(fx, position, rotation);
    });
    // A new run's board takes its toggles back to the uncrashed look; the
    // toggles follow the run's intro.
    Board::resetToggles.Set([](Board& board) {
        for (BoardToggle* toggle : board.GetComponentsInChildren<BoardToggle>(true))
            toggle->Reset();
    });
    BoardToggle::introPlaying.Set([] { return IntroSequence::isPlaying(); });
    static const bool introForwarded = [] {
        IntroSequence::onIntroStarted.Subscribe([] { BoardToggle::introStarted.Invoke(); });
        IntroSequence::onIntroEnded.Subscribe([] { BoardToggle::introEnded.Invoke(); });
        return true;
    }();
    (void)introForwarded;
    Board::loadSavedBoard.Set([](Board& board) {
        BoardSkin* skin = board.GetComponent<BoardSkin>();
        if (!skin)
            return board.geometry;
        skin->LoadSavedBoard();
        FollowSkin(board, *skin);
        return board.geometry;
    });
    // A skin rebuilds its parts again after loading (a watched run or a
    // ghost dresses its board in the recorded one): the board on its object
    // follows, or it would go on turning the destroyed trucks.
    BoardSkin::partsRebuilt.Set([](BoardSkin& skin) {
        if (Board* board = skin.GetComponent<Board>())
            FollowSkin(*board, skin);
    });
}

void RunRider::NameLayers()
{
    Layers::NameAll();
}

RunRider RunRider::Build(const glm::vec3& feet)
{
    InstallHooks();
    RunRider r;
    r.root = engine::GameObject::Create("Korvan");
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
    r.root->AddComponent<engine::Rigidbody>()->SetKinematic(true);
    engine::GameObject* character = engine::GameObject::Create("Character");
    character->transform()->SetParent(r.root->transform(), false);
    // Stepped by hand by the board controller; the rider object gives it
    // the character's run animation set.
    character->AddComponent<engine::Animator>();
    engine::GameObject* korvanNode = engine::GameObject::Create("Korvan");
    korvanNode->transform()->SetParent(character->transform(), false);
    engine::GameObject* riderNode = engine::GameObject::Create("Rider");
    riderNode->transform()->SetParent(korvanNode->transform(), false);
    engine::GameObject* boardRoot = engine::GameObject::Create("Board");
    boardRoot->transform()->SetParent(character->transform(), false);
    r.board = MakeBoard(boardRoot->transform());
    r.riderSpawn = riderNode->transform();
    r.boardSpawn = boardRoot->transform();
    engine::GameObject* body = MakeBody(riderNode->transform());
    r.korvan = r.root->AddComponent<Korvan>();
    r.tricks = r.root->AddComponent<TrickController>();
    r.controller = r.root->AddComponent<SkateController>();
    r.controller->config = SkateMovementData::Default();
    // The grind trick of each kind of rail and side it is met from.
    SkateController::GrindTricks& grinds = r.controller->grindTricks;
    grinds.straight = KorvanTrick::GrindStraight;
    grinds.railLeft = KorvanTrick::GrindRailLeft;
    grinds.railRight = KorvanTrick::GrindRailRight;
    grinds.edgeLeftFront = KorvanTrick::GrindEdgeLeftFront;
    grinds.edgeLeftRear = KorvanTrick::GrindEdgeLeftRear;
    grinds.edgeRightFront = KorvanTrick::GrindEdgeRightFront;
    grinds.edgeRightRear = KorvanTrick::GrindEdgeRightRear;
    r.controller->environmentMask = (1 << LAYER_ENVIRONMENT) | (1 << LAYER_GRIND);
    r.controller->hazardMask = (1 << LAYER_HAZARD) | 1;
    r.korvan->riderSpawn = r.riderSpawn;
    r.korvan->boardSpawn = r.boardSpawn;
    // The point the game camera follows (it places it on the rider).
    engine::GameObject* cameraTarget = engine::GameObject::Create("CameraTarget");
    cameraTarget->transform()->SetParent(r.root->transform(), false);
    cameraTarget->transform()->SetLocalPosition({0.0f, CAMERA_TARGET_HEIGHT, 0.0f});
    r.korvan->cameraTarget = cameraTarget->transform();
    if (body)
        body->SetActive(true);
    r.root->SetActive(true);
    r.korvan->Load();
    r.controller->Ground();
    return r;
}

} // namespace korvan
