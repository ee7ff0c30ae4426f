/*
 * Resolves the theme's logo to a resource path and gives it to a mesh renderer's material, a UI
 * image, or both, whichever sit on the same object. The path is read once, in Start, so a theme
 * that becomes current later does not change the picture.
 */
#include "rider/LogoSwapper.h"

#include "core/Global.h"
#include "core/SessionTally.h"
#include "course/KorvanThemeInfo.h"
#include "course/ThemeInfo.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Image.h"

namespace korvan {

std::string LogoSwapper::CurrentLogo()
{
    const auto* theme = dynamic_cast<const KorvanThemeInfo*>(ThemeInfo::current());
    // The cast gives null both without a current theme and for a theme of another type. The test
    // for an empty name keeps the bare prefix from being returned as if it were a path.
    if (!theme || theme->titleScreen.logo.empty())
        return {};
    return Global::ResourcePrefix() + theme->titleScreen.logo;
}

void LogoSwapper::Start()
{
    const std::string logo = CurrentLogo();
    if (logo.empty())
        return;
    bool shown = false;
    if (auto* renderer = GetComponent<engine::MeshRenderer>()) {
        if (engine::MaterialRef mat = renderer->material()) {
            mat->mainTexture = engine::Texture::Load(logo);
            mat->MarkModified();
            shown = true;
        }
    }
    if (auto* image = GetComponent<engine::Image>()) {
        image->SetTexture(logo);
        shown = true;
    }
    // An object with both components still counts as one logo.
    if (shown)
        SessionTally::Add("logos");
}

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<LogoSwapper>("LogoSwapper"), true);
}

} // namespace korvan
