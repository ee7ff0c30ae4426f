/*
 * Dresses a run's scene in two steps. Begin resets the static state of the life classes and
 * creates the shared material scroller and crow spawner when the scene has none. AttachToRider
 * then adds wheel marks, surface sounds, speed streaks and the theme's weather to the rider's
 * board, the camera and the rider object. Content that is not found is left out and the run goes
 * on without it.
 */
#include "world/WorldLife.h"

#include <vector>

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "course/ThemeInfo.h"
#include "engine/io/Resources.h"
#include "engine/scene/Transform.h"
#include "core/AudioMaterialManager.h"
#include "core/Layers.h"
#include "engine/audio/AudioSource.h"
#include "rider/Board.h"
#include "rider/SkateController.h"
#include "world/BoardSurfaceAudio.h"
#include "rider/GameCamera.h"
#include "rider/Korvan.h"
#include "world/Crow.h"
#include "world/CrowSpawner.h"
#include "rider/MaterialScrollController.h"
#include "world/Destructible.h"
#include "world/InstanceLimit.h"
#include "world/PedestrianController.h"
#include "world/SectionRigidBody.h"

namespace korvan {

// A life class that keeps static state for a run needs its reset added here, or its values carry
// over into the next run.
void WorldLife::ResetStatics()
{
    InstanceLimit::ResetStatics();
    Crow::ResetStatics();
    Destructible::ResetStatics();
    PedestrianController::ResetStatics();
    SectionRigidBody::ResetStatics();
}

void WorldLife::Begin()
{
    // The reset comes before anything is instantiated, so that it cannot wipe what the new objects
    // record as they wake.
    ResetStatics();
    // The scrolled materials of water and signs, one set for the scene.
    if (!MaterialScrollController::instance) {
        std::string error;
        if (engine::GameObject* tpl = engine::Templates::Load(Global::ResourcePrefix() + MATERIAL_SCROLL_TEMPLATE, &error))
            engine::Instantiate(tpl);
        else
            engine::Log::Warning("no scrolled materials: " + error);
    }
    // Calling Begin again in a scene that still has its spawner adds no second one.
    if (CrowSpawner::instance)
        return;
    std::string error;
    engine::GameObject* tpl = engine::Templates::Load(Global::ResourcePrefix() + CROW_SPAWNER_TEMPLATE, &error);
    if (!tpl) {
        engine::Log::Warning("no crow spawner: " + error);
        return;
    }
    engine::Instantiate(tpl);
}

} // namespace korvan

namespace korvan {

namespace {

// Returns null quietly when the file does not exist, whereas Begin logs a warning. The existence
// check needs the ".json" ending; Load takes the path without it.
engine::GameObject* LoadLife(const char* name)
{
    const std::string path = Global::ResourcePrefix() + name;
    return engine::Resources::Exists(path + ".json") ? engine::Templates::Load(path) : nullptr;
}

// Walks depth first and goes on below a match, so nested points are found too. The root itself is
// not tested.
void CollectPoints(engine::Transform* root, std::vector<engine::Transform*>& out)
{
    for (size_t i = 0; i < root->childCount(); ++i) {
        engine::Transform* c = root->GetChild(i);
        if (c->gameObject()->name() == Board::WHEEL_EFFECT_POINT)
            out.push_back(c);
        CollectPoints(c, out);
    }
}

// The board's wheel marks: its skin places them at every wheel effect point
// from now on; a skin already on gets them at once.
void AttachWheelEffects(engine::GameObject& root)
{
    Korvan* korvan = root.GetComponent<Korvan>();
    Board* board = korvan ? korvan->board() : nullptr;
    engine::GameObject* tpl = LoadLife(WorldLife::WHEEL_EFFECT_TEMPLATE);
    if (!board || !tpl)
        return;
    board->wheelEffectPrefab = tpl;
    // A skin that already placed its effects keeps them; adding more would double the marks.
    if (!board->wheelEffects.empty())
        return;
    std::vector<engine::Transform*> points;
    // The points are gathered before any effect is attached, because attaching adds children to
    // the tree being walked.
    CollectPoints(board->transform(), points);
    for (engine::Transform* point : points) {
        engine::GameObject* effect = engine::Instantiate(tpl, point->position(), point->rotation());
        if (!effect)
            continue;
        effect->transform()->SetParent(point, true);
        board->wheelEffects.push_back(effect);
    }
}

// The board's surface sounds, by the surface under it.
void AttachSurfaceAudio(engine::GameObject& root)
{
    Korvan* korvan = root.GetComponent<Korvan>();
    Board* board = korvan ? korvan->board() : nullptr;
    SkateController* controller = korvan ? korvan->movement() : nullptr;
    // The manager component doubles as the mark that the sounds are already attached, so a second
    // call changes nothing.
    if (!board || !controller || board->gameObject()->GetComponent<AudioMaterialManager>())
        return;
    engine::GameObject* go = board->gameObject();
    auto* manager = go->AddComponent<AudioMaterialManager>();
    // One bit per layer number: only environment and grind surfaces are scanned.
    manager->scanMask = engine::LayerMask((1 << Layers::ENVIRONMENT) | (1 << Layers::GRIND));
    manager->LoadClips(Global::ResourcePrefix() + WorldLife::SURFACE_AUDIO_FOLDER);
    // Iterates over the addresses of the two channel fields, so the assignment through the pointer
    // fills the manager itself.
    for (auto** channel : {&manager->loopChannel, &manager->fxChannel}) {
        engine::GameObject* c = engine::GameObject::Create(channel == &manager->loopChannel ? "SurfaceLoop" : "SurfaceFx",
                                                           go->transform());
        *channel = c->AddComponent<engine::AudioSource>();
        (*channel)->SetVolume(0.6f);
    }
    // Bound last, when the clips and both channels are in place.
    go->AddComponent<BoardSurfaceAudio>()->Bind(*manager, *controller);
}

void AttachStreaks()
{
    GameCamera* camera = GameCamera::Instance;
    engine::GameObject* tpl = LoadLife(WorldLife::STREAKS_TEMPLATE);
    // The streaks hang on the camera, not on the rider, so a new rider may find them already
    // there. The search by name prevents a second set.
    if (!camera || !camera->streakPivot || !tpl || camera->streakPivot->Find("SpeedStreaks"))
        return;
    engine::GameObject* streaks = engine::Instantiate(tpl, camera->streakPivot);
    // This name is what the search above looks for; without it each call would add streaks.
    streaks->SetName("SpeedStreaks");
}

} // namespace

void WorldLife::AttachToRider(engine::GameObject& root)
{
    AttachWheelEffects(root);
    AttachSurfaceAudio(root);
    AttachStreaks();
    const ThemeInfo* theme = ThemeInfo::current();
    if (!theme)
        return;
    // The weather file is named after the theme, so a theme without such a file simply has no
    // weather.
    const std::string path = Global::ResourcePrefix() + WEATHER_FOLDER + theme->name;
    if (!engine::Resources::Exists(path + ".json"))
        return;
    engine::GameObject* tpl = engine::Templates::Load(path);
    if (!tpl)
        return;
    engine::GameObject* holder = engine::GameObject::Create("Weather", root.transform());
    engine::GameObject* weather = engine::Instantiate(tpl, holder->transform());
    // Set in the holder's frame, so the weather stays 4 units up and 12 along z as the rider
    // moves.
    weather->transform()->SetLocalPosition({0.0f, 4.0f, 12.0f});
}

} // namespace korvan
