// korvan_skyfaces: renders the six faces of a theme's sky, as seen from a
// point of a scene, into pictures (a development aid; the game never runs it).
//
//   korvan_skyfaces [--content DIR] [--theme N] [--size PX] [--shrink]
//                   [--scene TEMPLATE] [--at X,Y,Z] [--out DIR]
//
// The sky of theme N (the first by default) is loaded as the game loads it
// (--shrink: as a device short of memory does), a template (a course
// section, "Korvan/Sections/Street_Start") is placed at the origin when
// given, and the packaged rig of six 90° cameras (Korvan/Tools/SkyFaces, one
// along each cube face) is placed at --at and drawn once off-screen by its
// SkyboxRenderer. The faces are written as
// Right.png, Left.png, Up.png, Down.png, Front.png and Back.png (the sky
// load's names and order) to --out, by default the data folder's
// SkyTextures/<theme>/.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "core/Global.h"
#include "core/Layers.h"
#include "course/CourseComponents.h"
#include "course/ThemeInfo.h"
#include "course/ThemeInfoSet.h"
#include "engine/base/Log.h"
#include "engine/io/AppFolders.h"
#include "engine/io/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/GltfImporter.h"
#include "engine/render/Window.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/Screen.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"
#include "flow/SkyboxRenderer.h"
#include "platform/DeviceInfo.h"
#include "world/WorldComponents.h"

namespace {

// Six cameras, one along each cube face, under a SkyboxRenderer.
constexpr const char* RIG_TEMPLATE = "Korvan/Tools/SkyFaces";

struct Options {
    std::string content;
    int theme = 0;
    int size = korvan::SkyboxRenderer::SKY_SIZE;
    bool shrink = false;
    std::string scene;
    glm::vec3 at{0.0f, 1.5f, 0.0f};
    std::string out;
};

int Usage(const char* why)
{
    std::fprintf(stderr, "korvan_skyfaces: %s\n"
                         "usage: korvan_skyfaces [--content DIR] [--theme N] [--size PX] [--shrink] "
                         "[--scene TEMPLATE] [--at X,Y,Z] [--out DIR]\n",
                 why);
    return 2;
}

std::optional<int> Number(const char* text, int lo, int hi)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || end == text || v < lo || v > hi)
        return std::nullopt;
    return static_cast<int>(v);
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
#ifdef KORVAN_DEFAULT_CONTENT_DIR
    o.content = KORVAN_DEFAULT_CONTENT_DIR;
#endif
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--shrink") {
            o.shrink = true;
            continue;
        }
        if (!value)
            return Usage(("a value is missing after " + a).c_str());
        ++i;
        if (a == "--content") {
            o.content = value;
        } else if (a == "--theme") {
            const auto n = Number(value, 0, 99);
            if (!n)
                return Usage("--theme takes a theme index");
            o.theme = *n;
        } else if (a == "--size") {
            const auto n = Number(value, 8, 4096);
            if (!n)
                return Usage("--size takes 8 to 4096 pixels");
            o.size = *n;
        } else if (a == "--scene") {
            o.scene = value;
        } else if (a == "--at") {
            if (std::sscanf(value, "%f,%f,%f", &o.at.x, &o.at.y, &o.at.z) != 3)
                return Usage("--at takes X,Y,Z");
        } else if (a == "--out") {
            o.out = value;
        } else {
            return Usage(("unknown option " + a).c_str());
        }
    }
    std::error_code ec;
    if (o.content.empty() || !std::filesystem::is_directory(o.content, ec))
        return Usage("--content must name the content folder");
    engine::Resources::SetContentRoot(o.content);

    engine::Window window;
    std::string error;
    if (!window.Open("sky faces", 64, 64, &error, engine::Window::Mode::Offscreen)) {
        std::fprintf(stderr, "korvan_skyfaces: no off-screen GL context (%s)\n", error.c_str());
        return 1;
    }
    engine::Engine::Options engineOptions;
    engineOptions.clock = engine::Engine::Clock::Stepped;
    engine::Engine::Init(engineOptions);
    engine::GltfImporter::Install();
    engine::Screen::SetSize(64, 64);
    engine::Engine::SetRenderer(&window.renderer());

    int result = 0;
    korvan::ThemeInfoSet* set = korvan::ThemeInfoSet::instance();
    if (!set || o.theme >= set->Count()) {
        std::fprintf(stderr, "korvan_skyfaces: no theme %d in the theme set\n", o.theme);
        result = 2;
    }
    if (result == 0) {
        korvan::ThemeInfo::SetTheme(o.theme);
        const std::string themeName = set->data[static_cast<size_t>(o.theme)]->name;
        platform::DeviceInfo::SetSystemMemorySizeMB(o.shrink ? korvan::SkyboxRenderer::SHRINK_MEMORY_MB : 4096);
        korvan::SkyboxRenderer::LoadFromResources(o.theme, false);
        if (korvan::SkyboxRenderer::plain()) {
            std::fprintf(stderr, "korvan_skyfaces: theme %s has no whole sky\n", themeName.c_str());
            result = 1;
        }
        engine::RenderSettings::Current().skybox = korvan::SkyboxRenderer::skyMaterial;
        if (result == 0 && !o.scene.empty()) {
            korvan::Layers::NameAll();
            korvan::RegisterCourseComponents();
            korvan::RegisterWorldComponents();
            engine::GameObject* scene = engine::Templates::Load(o.scene, &error);
            if (!scene) {
                std::fprintf(stderr, "korvan_skyfaces: %s: %s\n", o.scene.c_str(), error.c_str());
                result = 1;
            } else {
                engine::Instantiate(scene)->SetActive(true);
            }
        }
        if (result == 0) {
            // The packaged rig, set up under a holder that is off until its
            // size and folder are given.
            engine::GameObject* rigTemplate = engine::Templates::Load(RIG_TEMPLATE, &error);
            korvan::SkyboxRenderer* tool = nullptr;
            if (rigTemplate) {
                engine::GameObject* holder = engine::GameObject::Create("SkyFacesAt");
                holder->SetActive(false);
                holder->transform()->SetPosition(o.at);
                engine::GameObject* rig = engine::Instantiate(rigTemplate, holder->transform());
                tool = rig->GetComponent<korvan::SkyboxRenderer>();
                if (tool) {
                    tool->faceWidth = o.size;
                    tool->faceHeight = o.size;
                    tool->yieldTime = 0.0f;
                    tool->writeToDisk = true;
                    tool->outputFolder = o.out.empty() ? engine::AppFolders::Data() / "SkyTextures" / themeName
                                                       : std::filesystem::path(o.out);
                }
                holder->SetActive(true);
            }
            if (!tool) {
                std::fprintf(stderr, "korvan_skyfaces: no face rig at %s: %s\n", RIG_TEMPLATE, error.c_str());
                result = 1;
            }
            for (int i = 0; tool && i < 5 && !tool->rendererd; ++i)
                engine::Engine::Step();
            for (const auto& file : tool ? tool->written : std::vector<std::filesystem::path>{})
                std::printf("%s\n", file.c_str());
            if (tool && tool->written.size() != 6) {
                std::fprintf(stderr, "korvan_skyfaces: %zu of 6 faces written\n", tool->written.size());
                result = 1;
            }
        }
    }
    engine::Engine::Quit();
    engine::Engine::SetRenderer(nullptr);
    window.Close();
    return result;
}
