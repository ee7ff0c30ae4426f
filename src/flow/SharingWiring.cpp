#include "flow/SharingWiring.h"

#include "core/Global.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "core/SessionTally.h"
#include "online/BundleCache.h"
#include "online/CloudConfig.h"
#include "online/DeepLinks.h"
#include "screens/PackScreen.h"
#include "online/LoadingBackground.h"
#include "online/XPromo.h"
#include "online/ZindleMessages.h"
#include "screens/FrontScreen.h"
#include "screens/ScreenServices.h"
#include "screens/SocialScreen.h"
#include "ui/DynamicDialog.h"

namespace korvan {

void SharingWiring::BuildLoadingPicture()
{
    auto* canvasObject = engine::GameObject::Create("LoadingPicture");
    canvasObject->AddComponent<engine::RectTransform>();
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(-10);
    auto* picture = engine::GameObject::Create("Picture", canvasObject->transform());
    auto* rect = picture->AddComponent<engine::RectTransform>();
    rect->SetAnchorMin({0.0f, 0.0f});
    rect->SetAnchorMax({1.0f, 1.0f});
    rect->SetSizeDelta({0.0f, 0.0f});
    auto* image = picture->AddComponent<engine::Image>();
    image->SetRaycastTarget(false);
    picture->AddComponent<LoadingBackground>();
}

void SharingWiring::Wire()
{
    static bool wired = false;
    if (wired)
        return;
    wired = true;
    DeepLinks::deeplinkProtocol = DEEPLINK_SCHEME;
    SocialScreen::RegisterDeeplinkHandlers();
    PackScreen::RegisterDeeplinkHandlers();
    FrontScreen::runPendingDeepLinks.Set([] {
        DeepLinks::DoDeepPendingDeeplinks();
        SocialScreen::OpenPending();
    });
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
    // The loading screens' pictures from the image list.
    LoadingBackground::Setup();
    // The maker's other game, as a notification tab and a banner.
    XPromo::SetupXPromoNotification();
    // Content files the bundle list names, fetched into the cache "bundles".
    CloudConfig::GetBundleConfig([](std::optional<std::string> root, std::optional<std::string> list) {
        if (!root || !list)
            return;
        static BundleCache bundles("bundles");
        if (!bundles.SetConfig(*list, *root))
            return;
        bundles.Scan();
        bundles.Clean();
        bundles.DownloadAll([](bool ready) { SessionTally::Add(ready ? "bundles.ready" : "bundles.failed"); });
    });
    // The server's messages, once per process start.
    ZindleMessages::GetMessagesFromServer();
}

} // namespace korvan
