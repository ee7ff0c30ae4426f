/*
 * Keeps one theme's sky in a cube map behind a single shared material, and separately draws child
 * cameras into pictures. A load goes from LoadFromResources through CubemapResource to Finish,
 * which stores the cube, or a one-pixel substitute, and then runs the caller's callback. Scenes
 * hold the material rather than the cube, so a later load changes the sky they show without being
 * told. The camera part works per component: Awake prepares the targets, and Update calls
 * RenderFaces once the delay is over.
 */
#include "flow/SkyboxRenderer.h"

#include <algorithm>

#include "core/Global.h"
#include "course/ThemeInfo.h"
#include "course/ThemeInfoSet.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/io/AppFolders.h"
#include "engine/render/Camera.h"
#include "engine/render/Cubemap.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Screenshot.h"
#include "engine/render/Texture.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RenderSettings.h"
#include "flow/CubemapResource.h"

namespace korvan {

bool SkyboxRenderer::asyncLoadInProgress = false;
std::shared_ptr<engine::Cubemap> SkyboxRenderer::currentTex;
std::shared_ptr<engine::Material> SkyboxRenderer::skyMaterial;
int SkyboxRenderer::currentTheme = -1;

namespace {

// Any negative index means the current theme; the theme data is initialised before its index is
// read.
int ResolveTheme(int theme)
{
    if (theme >= 0)
        return theme;
    ThemeInfo::EnsureInit();
    return ThemeInfo::currentIndex();
}

const ThemeInfo* ThemeAt(int theme)
{
    ThemeInfoSet* set = ThemeInfoSet::instance();
    if (!set || theme < 0 || theme >= set->Count())
        return nullptr;
    return set->data[static_cast<size_t>(theme)].get();
}

engine::Color FogOf(int theme)
{
    const ThemeInfo* info = ThemeAt(theme);
    return info ? info->fogColor : engine::Color{0.56f, 0.74f, 0.92f, 1.0f};
}

} // namespace

std::shared_ptr<engine::Material> SkyboxRenderer::PlainSky(const engine::Color& colour)
{
    auto sky = std::make_shared<engine::Material>("Custom/Skybox");
    sky->SetTexture("_Tex", std::make_shared<engine::Cubemap>(1, colour.ToColor32()));
    return sky;
}

std::string SkyboxRenderer::FolderOf(int theme)
{
    const ThemeInfo* info = ThemeAt(theme);
    return info ? Global::ResourcePrefix() + "Skies/" + info->name + "/" : std::string{};
}

// A null `cube` means the load failed. The theme is recorded even then, so asking for it again
// counts as loaded and does not read the faces once more. Needs `skyMaterial`, which
// LoadFromResources creates before any path leads here.
void SkyboxRenderer::Finish(int theme, std::shared_ptr<engine::Cubemap> cube, std::function<void()> onLoaded)
{
    plain_ = !cube;
    if (!cube) {
        engine::Log::Warning("sky: theme " + std::to_string(theme) + " has no whole sky; a plain sky");
        cube = std::make_shared<engine::Cubemap>(1, FogOf(theme).ToColor32());
    }
    currentTex = std::move(cube);
    currentTheme = theme;
    skyMaterial->SetTexture("_Tex", currentTex);
    engine::RenderSettings::Current().skybox = skyMaterial;
    // Cleared before the callback, so that onLoaded may itself start a load or call Unload, which
    // does nothing while the flag is set.
    asyncLoadInProgress = false;
    if (onLoaded)
        onLoaded();
}

void SkyboxRenderer::LoadFromResources(int theme, bool loadAsync, std::function<void()> onLoaded)
{
    theme = ResolveTheme(theme);
    // This path leaves the scene's skybox as it is; ApplySkybox is what sets it for a sky already
    // held.
    if (currentTheme == theme && currentTex) {
        if (onLoaded)
            onLoaded();
        return;
    }
    asyncLoadInProgress = true;
    if (!skyMaterial) {
        skyMaterial = std::make_shared<engine::Material>("Custom/Skybox");
        skyMaterial->name = "NewSky";
    } else {
        // The old sky comes off the material before its cube is handed on for refilling; Finish
        // puts a cube back.
        skyMaterial->SetTexture("_Tex", std::shared_ptr<engine::Texture>{});
    }
    // 768 MB loads shrunk, 769 MB does not, and an unknown size (0) loads in full.
    const bool shrink = ShrinksFor(Global::systemMemorySize());
    const std::string folder = FolderOf(theme);
    if (folder.empty()) {
        Finish(theme, nullptr, std::move(onLoaded));
        return;
    }
    // A plain sky's one-pixel cube is not worth filling again.
    std::shared_ptr<engine::Cubemap> existing = plain_ ? nullptr : currentTex;
    // The resolved index is captured, not the −1 the caller may have passed, so the result is
    // filed under the theme it was read for even if the current one changes meanwhile.
    CubemapResource::LoadFromResources(folder, SKY_SIZE, shrink, std::move(existing), loadAsync,
                                       [theme, onLoaded = std::move(onLoaded)](std::shared_ptr<engine::Cubemap> cube) {
                                           Finish(theme, std::move(cube), onLoaded);
                                       });
}

// Does nothing during a load, which may be refilling the held cube. Afterwards `currentTheme` is
// −1 and `currentTex` empty, so the next ApplySkybox loads afresh.
void SkyboxRenderer::Unload(int exceptTheme)
{
    exceptTheme = ResolveTheme(exceptTheme);
    if (exceptTheme == currentTheme || asyncLoadInProgress)
        return;
    if (skyMaterial)
        skyMaterial->SetTexture("_Tex", std::shared_ptr<engine::Texture>{});
    if (currentTex)
        currentTex->ReleaseGpu();
    currentTex.reset();
    currentTheme = -1;
}

// `theme` counts only when nothing is held or loading: with theme 2 loaded, ApplySkybox(3) still
// shows 2, but after Unload(3) it loads 3. During a stepped load the material is set while still
// without a texture, and the sky appears when Finish fills it.
void SkyboxRenderer::ApplySkybox(int theme, bool loadAsync)
{
    if (!currentTex && !asyncLoadInProgress)
        LoadFromResources(theme, loadAsync);
    if (skyMaterial)
        engine::RenderSettings::Current().skybox = skyMaterial;
}

// --- the face-render tool ------------------------------------------------------

void SkyboxRenderer::Awake()
{
    cameras.clear();
    cubeFaces.clear();
    for (engine::Camera* cam : GetComponentsInChildren<engine::Camera>(true)) {
        auto target = std::make_shared<engine::RenderTexture>(faceWidth, faceHeight, 24);
        target->name = cam->gameObject()->name();
        cam->SetTargetTexture(target);
        // Kept disabled outside RenderFaces, which enables each camera just for its own draw.
        cam->SetEnabled(false);
        // Both lists grow together, so cubeFaces[i] is the target of cameras[i].
        cameras.emplace_back(cam);
        cubeFaces.push_back(std::move(target));
    }
    // Created at game time 5 with a yieldTime of 1, the faces are drawn in the first Update at 6
    // or later.
    startTime = engine::Time::GameTime() + yieldTime;
}

void SkyboxRenderer::Update()
{
    if (!rendererd && engine::Time::GameTime() >= startTime)
        RenderFaces();
}

void SkyboxRenderer::RenderFaces()
{
    // Set before the renderer check, so a session without a renderer logs its warning once instead
    // of on every Update.
    rendererd = true;
    pictures.clear();
    auto* gl = dynamic_cast<engine::GlRenderer*>(&engine::Engine::renderer());
    if (!gl || !gl->ready()) {
        engine::Log::Warning("sky faces: no renderer to draw with");
        return;
    }
    const std::filesystem::path folder =
        outputFolder.empty() ? engine::AppFolders::Data() / "SkyTextures" : outputFolder;
    for (size_t i = 0; i < cameras.size(); ++i) {
        engine::Camera* cam = cameras[i].Get();
        if (!cam)
            continue;
        cam->SetEnabled(true);
        gl->RenderCamera(*cam, engine::RenderSettings::Current());
        cam->SetEnabled(false);
        std::shared_ptr<engine::Texture> picture = gl->Read(cubeFaces[i].get());
        // A failed read is kept as an entry too, but a camera that no longer exists adds none, so
        // later pictures then have a lower index than their cameras.
        pictures.push_back(picture);
        if (!writeToDisk || !picture || !picture->valid())
            continue;
        // An error here is not reported by itself; it shows as the failed write below. Cameras
        // sharing a name write to the same file.
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        const std::filesystem::path file = folder / (cam->gameObject()->name() + ".png");
        std::string error;
        if (engine::Screenshot::Write(*picture, file, &error))
            written.push_back(file);
        else
            engine::Log::Warning("sky faces: " + file.string() + ": " + error);
    }
}

namespace {
// The comma expression makes the registration part of an initialiser, so it runs with the static
// initialisation and no function has to call it.
const bool registeredByName = (engine::ComponentRegistry::Register<SkyboxRenderer>("SkyboxRenderer"), true);
}

} // namespace korvan
