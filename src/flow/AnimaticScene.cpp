/*
 * Assembles the animatic's scene under one root: the front-end stage with its camera, the rider,
 * and a canvas with bars and title. The rider is built first of the new parts because it yields
 * the point the camera follows. The controller that animates the scene and the AnimaticSequence go
 * onto the root last, when the objects below it exist.
 */
#include "flow/AnimaticScene.h"

#include <string>

#include "core/GameData.h"
#include "core/Global.h"
#include "core/SessionTally.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "flow/FrontEndStage.h"
#include "flow/RunOverlays.h"
#include "rider/DynamicFOV.h"
#include "rider/Lookat.h"
#include "rider/LogoSwapper.h"
#include "screens/HomeModels.h"
#include "shop/CharacterDataSet.h"
#include "ui/AnimaticSequence.h"

namespace korvan {

using engine::GameObject;

namespace {

// The rider rolling across, on its board, in its riding stance.
engine::Transform* BuildRider(engine::Transform* root)
{
    // The dolly carries the turn, with the rider and the aim point as separate children. The aim
    // therefore follows the dolly's movement but not the rider's animated pose.
    GameObject* dolly = GameObject::Create("RiderDolly", root);
    dolly->transform()->SetEulerAngles({0.0f, 90.0f, 0.0f});
    GameObject* stage = GameObject::Create("Rider", dolly->transform());
    auto* models = stage->AddComponent<HomeModels>();
    // Without loaded game data, a known character or a controller path, the models keep the
    // controller they came with; a failed load is logged and has the same result.
    if (models->animator && GameData::IsLoaded()) {
        const CharacterDataSet::CharacterData* data = CharacterDataSet::GetCharacter(GameData::GetCharacter());
        std::string error;
        if (data && !data->gameController.empty()) {
            if (auto ride = engine::AnimatorController::Load(Global::ResourceRoot() + "/" + data->gameController, &error))
                models->animator->SetController(std::move(ride));
            else
                engine::Log::Error("animatic: the rider's riding animation: " + error);
        }
    }
    // The camera aims above the rider's waist, leaving the sky for the title.
    GameObject* aim = GameObject::Create("RiderAim", dolly->transform());
    aim->transform()->SetLocalPosition({0.0f, 1.6f, 0.0f});
    return aim->transform();
}

// Letterbox bars and the title, over the picture.
void BuildOverlay(engine::Transform* root)
{
    GameObject* canvasObject = GameObject::Create("AnimaticCanvas", root);
    canvasObject->AddComponent<engine::RectTransform>();
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    canvas->SetReferenceResolution({1280.0f, 720.0f});
    canvas->SetMatchWidthOrHeight(0.5f);
    const engine::Color black(0.0f, 0.0f, 0.0f, 1.0f);
    // Centred on the top and bottom edges: 90 units of each show.
    RunOverlays::Panel("BarTop", canvasObject->transform(), {0.5f, 1.0f}, {6000.0f, 180.0f}, black);
    // At the 720 unit reference height the two bars leave 540 units of picture. Their 6000 unit
    // width reaches far beyond the 1280 reference width, to cover wider screens.
    RunOverlays::Panel("BarBottom", canvasObject->transform(), {0.5f, 0.0f}, {6000.0f, 180.0f}, black);
    // At the reference height the title's centre lies at 0.77 * 720 = 554, so at full scale it
    // spans about 490 to 618 and stays below the top bar, which begins at 630.
    GameObject* title = RunOverlays::Panel("Title", canvasObject->transform(), {0.5f, 0.77f}, {512.0f, 128.0f},
                                           engine::Color(1.0f, 1.0f, 1.0f, 1.0f));
    title->transform()->SetLocalScale({0.0f, 0.0f, 1.0f}); // the clip pops it in
    if (auto* image = title->GetComponent<engine::Image>(); image && Global::HasResourceRoot()) {
        const std::string themed = LogoSwapper::CurrentLogo();
        // A themed logo's path is used as it is; only the default gets the resource prefix.
        image->SetTexture(themed.empty() ? Global::ResourcePrefix() + AnimaticScene::DEFAULT_LOGO : themed);
        image->SetPreserveAspect(true);
    }
}

} // namespace

// Returns the root, which owns everything through the hierarchy. A missing rig or camera is
// tolerated: the camera setup is skipped and the rest is still built.
GameObject* AnimaticScene::Build()
{
    SessionTally::Add("scenes.Animatic");
    GameObject* rig = FrontEndStage::Build({0.98f, 0.62f, 0.16f, 1.0f});
    GameObject* root = GameObject::Create("Animatic");
    engine::Transform* riderAim = BuildRider(root->transform());

    // The stage's camera rig turns on; its own glide (held at the splash's
    // view) gives way to the animatic's, and its camera follows the rider.
    GameObject* camera = nullptr;
    if (rig) {
        if (auto* glide = rig->GetComponent<engine::Animator>())
            glide->SetEnabled(false);
        // Puts the rig under the same root as the rider and the overlay, so that one hierarchy
        // holds the whole scene.
        rig->transform()->SetParent(root->transform(), true);
        if (engine::Transform* t = rig->transform()->Find("Sway/Main Camera"))
            camera = t->gameObject();
    }
    if (camera) {
        // Aiming and framing share one target, so the view turns and zooms around the same point.
        if (auto* lookat = camera->GetComponent<Lookat>())
            lookat->target = riderAim;
        if (auto* framing = camera->GetComponent<DynamicFOV>()) {
            framing->target = riderAim;
            framing->fovHeight = RIDER_FRAMING_HEIGHT;
            framing->minFov = 30.0f;
            framing->maxFov = 60.0f;
        }
    }
    BuildOverlay(root->transform());

    std::string error;
    // The root gets an Animator only when the controller loads, while AnimaticSequence is added
    // either way and must cope with a root that has none.
    if (auto controller = engine::AnimatorController::Load(CONTROLLER, &error))
        root->AddComponent<engine::Animator>()->SetController(controller);
    else
        engine::Log::Error("animatic: " + error);
    root->AddComponent<AnimaticSequence>();
    return root;
}

} // namespace korvan
