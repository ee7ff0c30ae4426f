/*
 * Reads six face images into a cube map, wraps it in a sky material and makes that the scene's
 * skybox. Both loads settle their theme first, read the faces in FACE_NAMES order and end in
 * Finish, which records the result in the static state. ApplySkybox shows that held sky again
 * while the theme still matches, and keeps out of the way while the stepped load has `inProgress_`
 * set.
 */
#include "flow/SkyLoad.h"

#include <optional>
#include <vector>

#include "core/Global.h"
#include "course/ThemeInfo.h"
#include "engine/base/Log.h"
#include "engine/io/Resources.h"
#include "engine/render/Cubemap.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/scene/RenderSettings.h"

namespace korvan {

namespace {

// `path` comes without an extension; the PNG wins when both files exist.
std::optional<std::vector<uint8_t>> FaceBytes(const std::string& path)
{
    for (const char* ext : {".png", ".jpg"}) {
        if (auto bytes = engine::Resources::LoadBytes(path + ext))
            return bytes;
    }
    return std::nullopt;
}

std::shared_ptr<engine::Material> SkyMaterial(std::shared_ptr<engine::Cubemap> cube)
{
    auto sky = std::make_shared<engine::Material>("Custom/Skybox");
    sky->SetTexture("_Tex", std::move(cube));
    return sky;
}

// What a load reads: the theme (the current one when empty), its faces'
// folder and the fog colour of its plain sky.
struct SkyTarget {
    std::string theme;
    std::string folder;
    engine::Color fog;
};

// An empty name takes the current theme's: with one called "Dunes" the folder is the resource
// prefix plus "Skies/Dunes/". With no current theme the name stays empty and the fog is a fixed
// light blue.
SkyTarget TargetOf(std::string theme)
{
    const ThemeInfo* info = ThemeInfo::current();
    if (theme.empty() && info)
        theme = info->name;
    const engine::Color fog = info ? info->fogColor : engine::Color{0.56f, 0.74f, 0.92f, 1.0f};
    return {theme, Global::ResourcePrefix() + "Skies/" + theme + "/", fog};
}

// Face f of the target's sky; nullptr (logged) when it is missing or does
// not decode.
std::shared_ptr<engine::Texture> ReadFace(const SkyTarget& target, int f)
{
    const std::string path = target.folder + SkyLoad::FACE_NAMES[f];
    const auto bytes = FaceBytes(path);
    std::shared_ptr<engine::Texture> face = bytes ? engine::Texture::Decode(path, *bytes) : nullptr;
    if (!face || !face->valid()) {
        engine::Log::Warning("sky: " + path + (bytes ? " does not decode" : " is missing") + "; a plain sky");
        return nullptr;
    }
    return face;
}

} // namespace

std::shared_ptr<engine::Material> SkyLoad::PlainSky(const engine::Color& colour)
{
    return SkyMaterial(std::make_shared<engine::Cubemap>(1, colour.ToColor32()));
}

// `theme_` is recorded for a plain sky too, so ApplySkybox shows that one again instead of
// retrying the faces on each call.
void SkyLoad::Finish(std::shared_ptr<engine::Material> sky, bool plain, std::string theme)
{
    current_ = sky;
    plain_ = plain;
    theme_ = std::move(theme);
    engine::RenderSettings::Current().skybox = std::move(sky);
    inProgress_ = false;
}

engine::Task SkyLoad::LoadFromResources(std::string theme)
{
    // Settled before the first face, so a theme change between frames cannot mix the faces of two
    // themes.
    const SkyTarget target = TargetOf(std::move(theme));
    inProgress_ = true;
    std::shared_ptr<engine::Cubemap> cube;
    for (int f = 0; f < 6; ++f) {
        const auto face = ReadFace(target, f);
        if (!face) {
            Finish(PlainSky(target.fog), true, target.theme);
            co_return;
        }
        // The first face's width sets the cube's edge for all six.
        if (!cube)
            cube = std::make_shared<engine::Cubemap>(face->width());
        cube->SetFace(f, *face);
        // Also waits after the sixth face, so a whole sky is shown a frame after its last read,
        // while a bad face ends the load without a wait.
        co_await engine::NextFrame();
    }
    Finish(SkyMaterial(cube), false, target.theme);
}

void SkyLoad::LoadNow(std::string theme)
{
    const SkyTarget target = TargetOf(std::move(theme));
    std::shared_ptr<engine::Cubemap> cube;
    for (int f = 0; f < 6; ++f) {
        const auto face = ReadFace(target, f);
        if (!face) {
            Finish(PlainSky(target.fog), true, target.theme);
            return;
        }
        if (!cube)
            cube = std::make_shared<engine::Cubemap>(face->width());
        cube->SetFace(f, *face);
    }
    Finish(SkyMaterial(cube), false, target.theme);
}

void SkyLoad::ApplySkybox()
{
    // A load under way makes its sky the scene's when it ends.
    if (inProgress_)
        return;
    const SkyTarget target = TargetOf({});
    if (current_ && theme_ == target.theme) {
        engine::RenderSettings::Current().skybox = current_;
        return;
    }
    LoadNow(target.theme);
}

} // namespace korvan
