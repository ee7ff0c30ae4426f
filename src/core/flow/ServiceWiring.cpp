#include "core/flow/ServiceWiring.h"

#include <cstdio>

#include "core/GameData.h"
#include "core/flow/KorvanGlobal.h"
#include "core/flow/RunReplay.h"
#include "core/Persist.h"
#include "course/KorvanThemeInfo.h"
#include "course/Seasons.h"
#include "course/SeasonsBase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "online/CloudSettings.h"
#include "online/ConfigStorage.h"
#include "online/ZindleHttp.h"
#include "missions/KorvanMissions.h"
#include "replay/BaseReplay.h"
#include "ui/Translation.h"
#include "platform/Activity.h"
#include "platform/Intent.h"
#include "shop/ItemDataSets.h"

namespace korvan {
namespace {
bool wired = false;

void CreateGlobalObject()
{
    if (Global::instance())
        return;
    engine::GameObject* global = engine::GameObject::Create("Global");
    engine::Object::DontDestroyOnLoad(global);
    global->AddComponent<KorvanGlobal>();
}
} // namespace

bool ServiceWiring::WireAtStartup(const Options& options)
{
    if (wired)
        return true;
    if (options.serverAddress && !ConfigStorage::SetRoot(*options.serverAddress)) {
        std::fprintf(stderr, "korvan: the server address must be an http or https address: \"%s\"\n",
                     options.serverAddress->c_str());
        return false;
    }
    if (options.deepLink) {
        platform::android::content::Intent intent(platform::android::content::Intent::ACTION_VIEW);
        intent.data = *options.deepLink;
        platform::android::app::Activity::current().setIntent(std::move(intent));
    }
    wired = true;

    CreateGlobalObject();
    // The replay mode controller lives on the global object.
    RunReplay::WireAtStartup(*Global::instance()->gameObject());
    // Texts of the core and the replay files pass through the translation.
    GameData::services.translate = [](std::string_view key) { return Translation::Get(key); };
    BaseReplay::translator.Set([](const std::string& key) { return Translation::Get(key); });
    // Requests name the language the texts are shown in.
    ZindleHttp::SetLanguageProvider([] { return Translation::Language(); });
    // The player data reads costume indices, riders and counts through these.
    ItemDataSets::InstallGameDataServices();
    // Seasons, then the theme hooks, in the order of the start-up sequence.
    Seasons::Init();
    SeasonsBase::Update();
    KorvanThemeInfo::SetupCallbacks();
    // Remote settings: defaults at once, the remote document when online,
    // refreshed every 15 minutes from the global object's frame.
    CloudSettings::Setup();
    // The mission engine reads its shipped configuration and the player's
    // progress file, and lives on the global object.
    KorvanMissions::Create();
    return true;
}

bool ServiceWiring::IsWired()
{
    return wired;
}

void ServiceWiring::Shutdown()
{
    ZindleHttp::AbortAll();
    Persist::Flush();
}

} // namespace korvan
