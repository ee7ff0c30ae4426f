#include "flow/FrontEndStage.h"

#include <string>

#include <cmath>
#include <memory>
#include <vector>

#include "core/Layers.h"
#include "engine/base/Time.h"
#include "engine/animation/Animator.h"
#include "engine/physics/BoxCollider.h"
#include "core/Layers.h"
#include "flow/ClickableObject.h"
#include "engine/ui/PhysicsRaycaster.h"
#include "ui/Pivot.h"
#include "ui/ScreenManagerMain.h"
#include "engine/base/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Cubemap.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/Transform.h"
#include "rider/CameraNoise.h"
#include "rider/DynamicFOV.h"
#include "rider/Lookat.h"
#include "rider/ShadowScaler.h"
#include "screens/HomeManager.h"
#include "screens/HomeModels.h"

namespace korvan {

using namespace engine;

namespace {

// Turns its object about the vertical axis (the stage's camera and a cube).
class Spin : public Component {
public:
    float degreesPerSecond = 10.0f;
    void Update() override { transform()->Rotate(glm::vec3(0, 1, 0), degreesPerSecond * Time::DeltaTime(), Transform::Space::World); }
};

// A sky from the zenith's blue down to a pale horizon and a dusky ground.
std::shared_ptr<Material> MakeSky(Color zenith, Color horizon, Color ground)
{
    constexpr int kEdge = 32;
    auto cube = std::make_shared<Cubemap>(kEdge);
    for (int f = 0; f < 6; ++f) {
        std::vector<Color32> px(static_cast<size_t>(kEdge * kEdge));
        for (int y = 0; y < kEdge; ++y) {
            for (int x = 0; x < kEdge; ++x) {
                // Height of the direction through this texel: faces ±y are
                // the top and bottom; on the sides rows run bottom to top.
                const float t = (static_cast<float>(y) + 0.5f) / kEdge * 2.0f - 1.0f;
                const float u = (static_cast<float>(x) + 0.5f) / kEdge * 2.0f - 1.0f;
                float h = t / std::sqrt(1.0f + t * t + u * u);
                if (f == Cubemap::PositiveY)
                    h = 1.0f / std::sqrt(1.0f + t * t + u * u);
                else if (f == Cubemap::NegativeY)
                    h = -1.0f / std::sqrt(1.0f + t * t + u * u);
                const Color c = h >= 0 ? Color::Lerp(horizon, zenith, std::pow(h, 0.6f)) : Color::Lerp(horizon, ground, std::pow(-h, 0.5f));
                px[static_cast<size_t>(y * kEdge + x)] = c.ToColor32();
            }
        }
        cube->SetFacePixels(f, std::move(px));
    }
    auto sky = std::make_shared<Material>("Custom/Skybox");
    sky->name = "PlaceholderSky";
    sky->SetTexture("_Tex", cube);
    return sky;
}

} // namespace

GameObject* FrontEndStage::Build(Color tint)
{
    RenderSettings& rs = RenderSettings::Current();
    const Color horizon{0.78f, 0.84f, 0.90f, 1.0f};
    rs.fog = true;
    rs.fogMode = RenderSettings::FogMode::Linear;
    rs.fogColor = horizon;
    rs.fogStartDistance = 15.0f;
    rs.fogEndDistance = 70.0f;
    rs.ambientMode = RenderSettings::AmbientMode::Trilight;
    rs.ambientSkyColor = {0.45f, 0.52f, 0.62f, 1.0f};
    rs.ambientEquatorColor = {0.35f, 0.36f, 0.38f, 1.0f};
    rs.ambientGroundColor = {0.18f, 0.16f, 0.14f, 1.0f};
    static std::shared_ptr<Material> sky = MakeSky({0.22f, 0.45f, 0.80f, 1}, horizon, {0.30f, 0.28f, 0.26f, 1});
    rs.skybox = sky;

    auto* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({50.0f, -30.0f, 0.0f});
    auto* light = sun->AddComponent<Light>();
    light->color = {1.0f, 0.96f, 0.88f, 1.0f};
    light->intensity = 1.0f;
    // The pickers' previews and marked parts have lights of their own.
    light->cullingMask = ~((1 << Layers::PREVIEW_LOCKED) | (1 << Layers::PREVIEW_OWNED) | (1 << Layers::SELECTION_HIGHLIGHT));

    // The ground: gently rolling baked light with a soft shadow under each cube.
    auto ground = Primitives::Plane(120.0f, 60);
    std::vector<Color32> colors;
    const auto& verts = ground->vertices();
    colors.reserve(verts.size());
    for (const glm::vec3& v : verts) {
        float light = 0.78f + 0.08f * std::sin(v.x * 0.25f) * std::sin(v.z * 0.25f);
        for (float x : {-4.0f, 0.0f, 4.0f}) {
            const float d = std::hypot(v.x - x, v.z - 2.0f);
            light *= 1.0f - 0.45f * std::exp(-d * d / 3.0f);
        }
        colors.push_back(Color(light * 0.62f, light * 0.66f, light * 0.55f, 1.0f).ToColor32());
    }
    ground->SetColors32(std::move(colors));
    auto* groundObject = GameObject::Create("Ground");
    groundObject->AddComponent<MeshFilter>()->SetSharedMesh(ground);
    groundObject->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>("VertexLit"));

    auto cube = Primitives::Cube(2.0f);
    const Color colours[3] = {{0.85f, 0.25f, 0.2f, 1}, tint, {0.25f, 0.45f, 0.85f, 1}};
    for (int i = 0; i < 3; ++i) {
        auto* c = GameObject::Create("Cube");
        c->transform()->SetPosition({-4.0f + 4.0f * static_cast<float>(i), 1.0f, 2.0f});
        c->AddComponent<MeshFilter>()->SetSharedMesh(cube);
        auto material = std::make_shared<Material>("Lit");
        material->color = colours[i];
        c->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
        if (i == 1)
            c->AddComponent<Spin>()->degreesPerSecond = 30.0f;
    }

    auto* rig = GameObject::Create("CameraRig");
    rig->transform()->SetPosition({0.0f, 0.0f, 2.0f});
    rig->AddComponent<Spin>()->degreesPerSecond = 8.0f;
    // A slow hand-held sway under the turning rig.
    auto* sway = GameObject::Create("Sway", rig->transform());
    auto* noise = sway->AddComponent<CameraNoise>();
    noise->heightScale = STAGE_SWAY;
    noise->timeScale = 0.3f;
    auto* camObject = GameObject::Create("Main Camera", sway->transform());
    camObject->SetTag("MainCamera");
    camObject->transform()->SetLocalPosition({0.0f, 4.0f, -11.0f});
    auto* cam = camObject->AddComponent<Camera>();
    cam->clearFlags = Camera::ClearFlags::Skybox;
    cam->farClipPlane = 200.0f;
    // The camera keeps the stage in its aim and frames the same height
    // around it wherever the sway takes it; the sun's shadows reach the stage.
    auto* aim = GameObject::Create("CameraAim");
    aim->transform()->SetPosition(STAGE_AIM);
    auto* lookat = camObject->AddComponent<Lookat>();
    lookat->target = aim->transform();
    lookat->Aim();
    auto* framing = camObject->AddComponent<DynamicFOV>();
    framing->target = aim->transform();
    framing->fovHeight = STAGE_FRAMING_HEIGHT;
    framing->UpdatFieldOfView();
    auto* shadows = camObject->AddComponent<ShadowScaler>();
    shadows->sourceCamera = cam;
    shadows->target = aim->transform();
    // The glide from the splash's view to the front's (the front screen
    // fires it when it first shows).
    std::string error;
    if (auto controller = engine::AnimatorController::Load(CAMERA_CONTROLLER, &error))
        rig->AddComponent<engine::Animator>()->SetController(controller);
    else
        engine::Log::Error("front end: " + error);
    return rig;
}

HomeModels* FrontEndStage::Dress()
{
    // The title plates: the ground under the skyline, the clouds' and the
    // background's anchors, dressed from the theme by the home manager.
    auto* plates = GameObject::Create("FrontEndCamera");
    auto* skyline = GameObject::Create("Skyline", GameObject::Create("Plates", plates->transform())->transform());
    GameObject::Create("Image", skyline->transform());
    if (GameObject* ground = GameObject::Find("Ground"))
        ground->transform()->SetParent(skyline->transform(), true);
    auto* clouds = GameObject::Create("Clouds", skyline->transform()->parent());
    clouds->transform()->SetPosition({0.0f, 14.0f, 30.0f});
    GameObject::Create("Background", plates->transform())->transform()->SetPosition({0.0f, 0.0f, 45.0f});
    plates->AddComponent<HomeManager>();

    // The rider stands on top of the middle block, turned to the camera's start.
    auto* stage = GameObject::Create("HomeModels");
    stage->transform()->SetPosition({0.0f, 2.0f, 2.0f});
    stage->transform()->SetEulerAngles({0.0f, 180.0f, 0.0f});
    // A tap on the rider opens the Me screen (its costumes); a drag across
    // it turns it round, and it coasts to a stop. The event system reaches
    // the stage alone of the world (its layer, used by nothing else here).
    auto* touch = stage->AddComponent<engine::BoxCollider>();
    touch->SetCenter({0.0f, 1.0f, 0.0f});
    touch->SetSize({1.0f, 2.2f, 1.0f});
    touch->SetTrigger(true);
    stage->SetLayer(Layers::KORVAN);
    stage->AddComponent<engine::PhysicsRaycaster>()->eventMask = 1 << Layers::KORVAN;
    auto* turn = stage->AddComponent<Pivot>();
    turn->horizontal = true;
    turn->vertical = false;
    stage->AddComponent<ClickableObject>()->onClick.Subscribe([] {
        if (ScreenManagerMain::instance)
            ScreenManagerMain::instance->Open(ScreenManagerMain::Screen::Me, -1);
    });
    return stage->AddComponent<HomeModels>();
}

} // namespace korvan
