/*
 * Assembles a course scene in a fixed order: component types, ambient light and fog, sun, start
 * section, builder, viewpoint and camera. The start section is handed to the builder as its last
 * section before any build starts, so the course continues from it. The returned struct holds
 * plain pointers to objects in the scene.
 */
#include "course/CourseStage.h"

#include "course/CourseComponents.h"
#include "course/KorvanWorldSection.h"
#include "course/ThemeInfo.h"
#include "course/WorldBuilder.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"

namespace korvan {

namespace {

constexpr const char* START_TEMPLATE = "Korvan/Sections/Street_Start";
constexpr const char* SECTION_BAKE = "Korvan/SectionBake";
constexpr engine::Color SKY{0.56f, 0.74f, 0.92f, 1.0f};

} // namespace

CourseStage CourseStage::Build(int32_t seed, bool startBuild, bool poolOnAwake)
{
    RegisterCourseComponents();
    CourseStage stage;

    engine::RenderSettings& rs = engine::RenderSettings::Current();
    rs.ambientMode = engine::RenderSettings::AmbientMode::Trilight;
    if (ThemeInfo* theme = ThemeInfo::current()) {
        theme->ApplyFogSettings();
        theme->ApplyAmbientLightSettings();
    }
    // Distance fades into the sky.
    rs.fog = true;
    // Fog and its colour are set after the theme's own settings and so win over them. The camera
    // clears to the same colour, which lets far geometry merge into the background.
    rs.fogColor = SKY;

    engine::GameObject* sun = engine::GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({50.0f, -30.0f, 0.0f});
    auto* light = sun->AddComponent<engine::Light>();
    light->color = {1.0f, 0.96f, 0.88f, 1.0f};

    WorldSection* startSection = nullptr;
    // If the template cannot be loaded, the start section stays null and the rest of the stage is
    // still set up.
    if (engine::GameObject* tpl = engine::Templates::Load(START_TEMPLATE)) {
        engine::InstantiateOptions options;
        options.cloneSuffix = false;
        engine::GameObject* start = engine::Instantiate(tpl, options);
        start->SetName(WorldBuilder::START_SECTION_NAME);
        startSection = start->GetComponent<WorldSection>();
    }

    if (seed >= 0) {
        // The hook captures the seed by value, as it may run after Build has returned. Zero counts
        // as a chosen seed.
        WorldBuilder::GetRNGSeed.Set([seed] {
            WorldBuilder::rngSeed = seed;
            WorldBuilder::axiom = "Level";
        });
    }
    engine::GameObject* builderObject = engine::GameObject::Create("WorldBuilder");
    // Kept inactive while its fields are filled in, so that Awake, which runs on activation, sees
    // the bake path, light and pooling choice.
    builderObject->SetActive(false);
    stage.builder = builderObject->AddComponent<WorldBuilder>();
    stage.builder->bakeConfigPath = SECTION_BAKE;
    stage.builder->bakeLight = sun;
    stage.builder->sectionPoolingOnAwake = poolOnAwake;
    builderObject->SetActive(true);
    // The scene may still be under construction, where lookups by name find nothing.
    stage.builder->lastSection = startSection;

    engine::GameObject* viewpoint = engine::GameObject::Create("Viewpoint");
    viewpoint->transform()->SetPosition({0.0f, 1.0f, 4.0f});
    stage.target = viewpoint->transform();
    // Needs the builder active and its last section set, so it cannot move further up.
    if (startBuild)
        stage.builder->StartBuild(stage.target);

    engine::GameObject* cameraObject = engine::GameObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform()->SetPosition({0.0f, 5.0f, -6.0f});
    // From height 5 to 1.5 over 36 units of depth, the view tilts down by about 5.6 degrees.
    cameraObject->transform()->LookAt(glm::vec3(0.0f, 1.5f, 30.0f));
    stage.camera = cameraObject->AddComponent<engine::Camera>();
    stage.camera->clearFlags = engine::Camera::ClearFlags::SolidColor;
    stage.camera->backgroundColor = SKY;
    stage.camera->farClipPlane = 400.0f;
    return stage;
}

} // namespace korvan
