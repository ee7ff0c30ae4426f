#include "flow/SharingWiring.h"

#include <atomic>
#include <memory>
#include <string>

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/io/AppFolders.h"
#include "engine/io/Resources.h"
#include "engine/scene/Task.h"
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
#include "online/LoadingBackground.h"
#include "online/XPromo.h"
#include "online/ZindleMessages.h"
#include "platform/Activity.h"
#include "platform/Intent.h"
#include "platform/LinkInbox.h"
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

namespace {

void FetchBundles(BundleCache& bundles)
{
    bundles.Scan();
    bundles.Clean();
    bundles.DownloadAll([](bool ready) { SessionTally::Add(ready ? "bundles.ready" : "bundles.failed"); });
}

engine::Task FillFromPackThenFetch(BundleCache& bundles, std::string pack)
{
    auto written = std::make_shared<std::atomic<int>>(0);
    co_await bundles.PopulateFromResources(pack, written);
    if (written->load() > 0)
        SessionTally::Add("bundles.pack-filled");
    FetchBundles(bundles);
}

} // namespace

bool SharingWiring::TakeHandedLink()
{
    int refused = 0;
    std::optional<std::string> link = platform::LinkInbox::Take(engine::AppFolders::Data(), &refused);
    if (refused > 0)
        engine::Log::Warning("deep link: refused " + std::to_string(refused) +
                             " handed-over link file(s) (not a plain file of this user, too long or not text)");
    if (!link)
        return false;
    // As a platform delivers a link opened while the game runs: the
    // activity's intent, then the new-intent call. The link's own checks
    // run when a front-end screen takes it.
    platform::android::content::Intent intent(platform::android::content::Intent::ACTION_VIEW);
    intent.data = *link;
    platform::android::app::Activity::current().setIntent(std::move(intent));
    if (Global* global = Global::instance())
        global->OnNewIntent(platform::android::content::Intent::ACTION_VIEW);
    else
        DeepLinks::ResumeApplication();
    SessionTally::Add("deeplinks.handed-over");
    return true;
}

bool SharingWiring::LinkWaiting()
{
    return static_cast<bool>(SocialScreen::onLoad) || SocialScreen::bActive;
}

void SharingWiring::Wire()
{
    static bool wired = false;
    if (wired)
        return;
    wired = true;
    DeepLinks::deeplinkProtocol = DEEPLINK_SCHEME;
    SocialScreen::RegisterDeeplinkHandlers();
    FrontScreen::runPendingDeepLinks.Set([] {
        DeepLinks::DoDeepPendingDeeplinks();
        SocialScreen::OpenPending();
    });
    Global::onNewIntent.Subscribe([](std::string_view) { DeepLinks::ResumeApplication(); });
    Global::onApplicationPause.Subscribe([](bool paused) {
        if (!paused)
            DeepLinks::ResumeApplication();
    });
    // Links a second launch hands over while this one runs.
    Global::onUpdate.Subscribe([] {
        static double next = 0.0;
        const double now = engine::Time::UnscaledTimeAsDouble();
        if (now < next)
            return;
        next = now + LINK_INBOX_INTERVAL;
        TakeHandedLink();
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
        // The files the game ships in its pack first (in the background),
        // then whatever is still missing from the server.
        const std::string pack = Global::ResourcePrefix() + BUNDLE_PACK;
        Global* global = Global::instance();
        if (global && engine::Resources::Exists(pack))
            global->StartTask(FillFromPackThenFetch(bundles, pack));
        else
            FetchBundles(bundles);
    });
    // The server's messages, once per process start.
    ZindleMessages::GetMessagesFromServer();
}

} // namespace korvan
