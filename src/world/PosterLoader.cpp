/*
 * Supplies the base texture loader with the poster path pattern, whose {0} is left for the picture
 * name, and counts each picture shown.
 */
#include "world/PosterLoader.h"

#include "core/Global.h"
#include "core/SessionTally.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

namespace {
const bool registered = (engine::ComponentRegistry::Register<PosterLoader>("PosterLoader"), true);
} // namespace

std::optional<std::string> PosterLoader::GetResourceFormat() const
{
    return Global::ResourcePrefix() + FOLDER + "{0}";
}

void PosterLoader::OnPictureShown()
{
    SessionTally::Add("posters");
}

} // namespace korvan
