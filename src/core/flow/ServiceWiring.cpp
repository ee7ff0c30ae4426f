#include "core/flow/ServiceWiring.h"

#include "course/KorvanThemeInfo.h"
#include "course/Seasons.h"
#include "course/SeasonsBase.h"
#include "shop/ItemDataSets.h"

namespace korvan {
namespace {
bool wired = false;
} // namespace

void ServiceWiring::WireAtStartup()
{
    if (wired)
        return;
    wired = true;
    // The player data reads costume indices, riders and counts through these.
    ItemDataSets::InstallGameDataServices();
    // Seasons, then the theme hooks, in the order of the start-up sequence.
    Seasons::Init();
    SeasonsBase::Update();
    KorvanThemeInfo::SetupCallbacks();
}

bool ServiceWiring::IsWired()
{
    return wired;
}

} // namespace korvan
