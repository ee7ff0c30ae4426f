/*
 * Assembles the intro object and hands it back inactive, so that nothing plays until it is
 * activated. Build clones the introRoot template, gives its sequence the main light, then adds the
 * street and dresses the actors. If that template can't be loaded, BuildInCode creates a hierarchy
 * of its own, using Take for the cameras and Actors for the board and rider they film. Both paths
 * stand the street at STREET_ORIGIN and make the rider's figure from Block.
 */
#include "flow/IntroStage.h"

#include <memory>
#include <string>

#include "flow/IntroBoard.h"
#include "flow/IntroRider.h"
#include "flow/IntroSequence.h"
#include "flow/IntroShot.h"
#include "core/Global.h"
#include "engine/render/Camera.h"
#include "rider/AspectRatioFOV.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/base/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"
#include "shop/BoardSkin.h"

namespace korvan {

namespace {

// The intro's kinds, by the names its template gives them.
const bool introKindsRegistered = [] {
    // Runs in static initialisation, hence before Build can load a template that uses these names.
    // The bool only gives the lambda something to initialise.
    engine::ComponentRegistry::Register<IntroSequence>("IntroSequence");
    engine::ComponentRegistry::Register<IntroShot>("IntroShot");
    engine::ComponentRegistry::Register<IntroBoard>("IntroBoard");
    engine::ComponentRegistry::Register<IntroRider>("IntroRider");
    return true;
}();

// The position is relative to the parent: it is set after parenting, so a later move of the parent
// carries the child along.
engine::GameObject* Child(engine::Transform* parent, const char* name, const glm::vec3& at)
{
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    go->transform()->SetLocalPosition(at);
    return go;
}

void Block(engine::Transform* parent, const glm::vec3& at, const glm::vec3& size, const engine::Color& colour)
{
    // One unit cube mesh serves all the blocks and the scale alone sizes them: {0.3, 0.9, 0.2}
    // gives a box of just those dimensions.
    static std::shared_ptr<engine::Mesh> cube = engine::Primitives::Cube(1.0f);
    engine::GameObject* shape = Child(parent, "Shape", at);
    shape->transform()->SetLocalScale(size);
    shape->AddComponent<engine::MeshFilter>()->SetSharedMesh(cube);
    // A material per block, because a shared one would paint every block in the last colour set.
    auto material = std::make_shared<engine::Material>("Lit");
    material->color = colour;
    shape->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
}

// How much wider a take's view is on a 4:3 screen.
constexpr float FOUR_THREE_WIDENING = 1.2f;

// A take: its camera at `eye` looking at `look` (street space), inactive.
engine::GameObject* Take(engine::Transform* root, const char* name, const glm::vec3& eye, const glm::vec3& look,
                         float fov)
{
    engine::GameObject* take = Child(root, name, glm::vec3(0.0f));
    // Off before the camera is added, so the take stays hidden even once the root is activated.
    take->SetActive(false);
    engine::GameObject* cam = Child(take->transform(), "Camera", eye);
    // `eye` already contains the street's offset but `look` does not, so it is added here. For
    // Take_Street the eye's x of -392 is thus 8 to the side of the target's x of -400.
    cam->transform()->LookAt(IntroStage::STREET_ORIGIN + look);
    auto* camera = cam->AddComponent<engine::Camera>();
    // Drawn over the run's cameras while the take is shown.
    camera->depth = 10.0f;
    camera->fieldOfView = fov;
    camera->farClipPlane = 400.0f;
    camera->clearFlags = engine::Camera::ClearFlags::SolidColor;
    camera->backgroundColor = {0.56f, 0.74f, 0.92f, 1.0f};
    // A squarer screen (4:3) sees the shot a little wider.
    auto* byAspect = cam->AddComponent<AspectRatioFOV>();
    // Both angles derive from the take's own: 50 degrees becomes 60 on a 4:3 screen, and 35
    // becomes 42.
    byAspect->cam = camera;
    byAspect->defaultFOV = fov;
    byAspect->fourThreeFOV = fov * FOUR_THREE_WIDENING;
    return take;
}

// The equipped board (its real deck and trucks) and, when `withRider`, the
// rider on it: a shot of the take.
void Actors(engine::GameObject* take, const glm::vec3& at, bool withRider, bool flipBoard)
{
    // The take sits at the root's origin, so the street's offset is added here too: {0, 0, 6} puts
    // the shot at {-400, 0, 6}.
    engine::GameObject* shot = Child(take->transform(), "Shot", IntroStage::STREET_ORIGIN + at);
    engine::GameObject* board = Child(shot->transform(), "Board", glm::vec3(0.0f));
    auto* skin = board->AddComponent<BoardSkin>();
    skin->loadSelf = true;
    auto* introBoard = board->AddComponent<IntroBoard>();
    introBoard->flipBoard = flipBoard;
    if (withRider) {
        engine::GameObject* rider = Child(shot->transform(), "Rider", glm::vec3(0.0f));
        // Legs, body and head, stacked upwards. With the cube centred on its origin, the legs span
        // heights 0.05 to 0.95, the body 0.95 to 1.55 and the head 1.59 to 1.85.
        Block(rider->transform(), {0.0f, 0.5f, 0.0f}, {0.3f, 0.9f, 0.2f}, {0.18f, 0.25f, 0.45f, 1.0f});
        Block(rider->transform(), {0.0f, 1.25f, 0.0f}, {0.38f, 0.6f, 0.22f}, {0.95f, 0.45f, 0.15f, 1.0f});
        Block(rider->transform(), {0.0f, 1.72f, 0.0f}, {0.24f, 0.26f, 0.24f}, {0.92f, 0.74f, 0.6f, 1.0f});
        rider->AddComponent<IntroRider>()->delay = 0.1f;
    }
    // Added after the board and rider, which its Awake searches for, so the lookup can find them
    // however early it runs.
    shot->AddComponent<IntroShot>();
}

} // namespace

engine::GameObject* IntroStage::Build(engine::Transform* mainLights)
{
    std::string error;
    // Without a resource root no load is tried, so `error` stays empty and the warning below shows
    // empty brackets.
    engine::GameObject* tpl = Global::HasResourceRoot() ? engine::Templates::Load(Global::ResourcePrefix() + TEMPLATE, &error)
                                                        : nullptr;
    if (!tpl) {
        engine::Log::Warning("intro: the template \"" + std::string(TEMPLATE) + "\" is missing (" + error +
                           "); the intro is built in code");
        return BuildInCode(mainLights);
    }
    engine::InstantiateOptions options;
    options.cloneSuffix = false;
    engine::GameObject* root = engine::Instantiate(tpl, options);
    root->SetActive(false);
    root->transform()->SetParent(nullptr);
    if (auto* sequence = root->GetComponent<IntroSequence>())
        sequence->mainLights = mainLights;
    // The street and the blocks are added to the clone, not to the template, which stays as
    // loaded.
    AddStreet(root);
    Dress(root);
    return root;
}

void IntroStage::AddStreet(engine::GameObject* root)
{
    // If the street's template can't be loaded, the intro is still returned, just without a
    // street.
    if (engine::GameObject* tpl = engine::Templates::Load(STREET_TEMPLATE)) {
        engine::InstantiateOptions options;
        options.cloneSuffix = false;
        options.parent = root->transform();
        engine::GameObject* street = engine::Instantiate(tpl, options);
        street->SetName("IntroStreet");
        street->transform()->SetLocalPosition(STREET_ORIGIN);
    }
}

void IntroStage::Dress(engine::GameObject* root)
{
    // The equipped board on every board, a blocky rider on every rider.
    for (IntroBoard* board : root->GetComponentsInChildren<IntroBoard>(true)) {
        // A board that brings its own skin from the template keeps it and gets no second one.
        if (!board->gameObject()->GetComponent<BoardSkin>())
            board->gameObject()->AddComponent<BoardSkin>()->loadSelf = true;
    }
    for (IntroRider* rider : root->GetComponentsInChildren<IntroRider>(true)) {
        engine::Transform* t = rider->transform();
        // Riders have no such check, so a second Dress on the same root would stack duplicate
        // blocks. The sizes match those in Actors and should change together with them.
        Block(t, {0.0f, 0.5f, 0.0f}, {0.3f, 0.9f, 0.2f}, {0.18f, 0.25f, 0.45f, 1.0f});
        Block(t, {0.0f, 1.25f, 0.0f}, {0.38f, 0.6f, 0.22f}, {0.95f, 0.45f, 0.15f, 1.0f});
        Block(t, {0.0f, 1.72f, 0.0f}, {0.24f, 0.26f, 0.24f}, {0.92f, 0.74f, 0.6f, 1.0f});
    }
}

// Three takes with a total showing time of 1.5 + 1.0 + 1.5 = 4 seconds, in the order listed in
// `takes`.
engine::GameObject* IntroStage::BuildInCode(engine::Transform* mainLights)
{
    engine::GameObject* root = engine::GameObject::Create("introRoot");
    // Inactive before the sequence is added, since the sequence runs as soon as its object is
    // active.
    root->SetActive(false);
    auto* sequence = root->AddComponent<IntroSequence>();
    sequence->mainLights = mainLights;

    if (engine::GameObject* tpl = engine::Templates::Load(STREET_TEMPLATE)) {
        engine::InstantiateOptions options;
        options.cloneSuffix = false;
        options.parent = root->transform();
        engine::GameObject* street = engine::Instantiate(tpl, options);
        street->SetName("IntroStreet");
        street->transform()->SetLocalPosition(STREET_ORIGIN);
    }

    engine::GameObject* wide = Take(root->transform(), "Take_Street", {-392.0f, 9.0f, -6.0f}, {0.0f, 0.0f, 18.0f}, 50.0f);
    // A low close-up: the eye is 0.6 high, 1.4 to the side and 1.6 short of the board at z 6.
    engine::GameObject* board = Take(root->transform(), "Take_Board", {-398.6f, 0.6f, 4.4f}, {0.0f, 0.1f, 6.0f}, 35.0f);
    Actors(board, {0.0f, 0.0f, 6.0f}, false, true);
    // Seen from the other end: the eye's z of 11 lies 3 beyond the rider at z 8.
    engine::GameObject* rider = Take(root->transform(), "Take_Rider", {-397.0f, 1.6f, 11.0f}, {0.0f, 1.2f, 8.0f}, 40.0f);
    Actors(rider, {0.0f, 0.0f, 8.0f}, true, false);
    // No take turns the main light: the course is still being built (and
    // its sections baked against that light) while the intro plays.
    sequence->takes = {{wide, 1.5f, false}, {board, 1.0f, false}, {rider, 1.5f, false}};
    return root;
}

} // namespace korvan
