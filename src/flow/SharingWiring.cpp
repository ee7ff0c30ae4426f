#include "flow/SharingWiring.h"

#include "core/Global.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "online/DeepLinks.h"
#include "online/ZindleMessages.h"
#include "screens/FrontScreen.h"
#include "screens/ScreenServices.h"
#include "screens/SocialScreen.h"
#include "ui/DynamicDialog.h"

namespace korvan {

void SharingWiring::Wire()
{
    static bool wired = false;
    if (wired)
        return;
    wired = true;
    DeepLinks::deeplinkProtocol = DEEPLINK_SCHEME;
    SocialScreen::RegisterDeeplinkHandlers();
    FrontScreen::runPendingDeepLinks.Set([] { DeepLinks::DoDeepPendingDeeplinks(); });
    Global::onNewIntent.Subscribe([](std::string_view) { DeepLinks::ResumeApplication(); });
    Global::onApplicationPause.Subscribe([](bool paused) {
        if (!paused)
            DeepLinks::ResumeApplication();
    });
    SocialScreen::activeSceneName = [] { return engine::SceneManager::ActiveScene().name(); };
    // Watch or race: the front end's way into the game scene, which takes
    // the replay chosen for the next run.
    SocialScreen::loadGameScene = [] { FrontScreen::startGame.Invoke(); };
    SocialScreen::leaveRunForHome = [] {
        if (ScreenServices::current)
            ScreenServices::current->Restart(true, false, true);
    };
    // Message and dialog pictures come through the messages' image cache.
    DynamicDialog::fetchSprite = [](const std::string& url, std::function<void(std::optional<UISprite>)> reply) {
        ZindleMessages::FetchUISprite(url, std::move(reply));
    };
    // The server's messages, once per process start.
    ZindleMessages::GetMessagesFromServer();
}

} // namespace korvan
