#include "flow/FrontEnd.h"

#include <string>
#include <vector>

#include "flow/ClickableObject.h"
#include "flow/RunOverlays.h"
#include "flow/SceneLoader.h"
#include "ui/Fader.h"
#include "ui/PopupDialog.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RaycastResult.h"
#include "engine/ui/RectTransform.h"
#include "core/Global.h"
#include "screens/MissionScreen.h"
#include "screens/FrontScreen.h"
#include "screens/SplashScreen.h"
#include "ui/DeviceOrientation.h"
#include "ui/ZindleCanvasScaler.h"
#include "ui/ZindleStandaloneInputModule.h"
#include "world/CoinBlinger.h"

namespace korvan {

namespace {

// Whether a press at a screen point lands on no screen element.
bool Unclaimed(glm::vec2 at)
{
    engine::EventSystem* es = engine::EventSystem::current();
    if (!es)
        return true;
    engine::PointerEventData data(es);
    data.position = at;
    std::vector<engine::RaycastResult> hits;
    es->RaycastAll(data, hits);
    if (!hits.empty())
        return false;
    // A tap target of the stage (the rider) takes its own presses.
    for (const ClickableObject* target : engine::GameObject::FindObjectsOfType<ClickableObject>())
        if (target->Hits(at))
            return false;
    return true;
}

} // namespace

bool FrontEnd::StartPressed()
{
    using K = engine::KeyCode;
    for (K key : {K::Space, K::Return, K::UpArrow, K::LeftArrow, K::RightArrow, K::A, K::D, K::W, K::KeypadEnter})
        if (engine::Input::GetKeyDown(key))
            return true;
    if (engine::Input::GetMouseButtonDown(0) && Unclaimed(engine::Input::mousePosition()))
        return true;
    for (int i = 0; i < engine::Input::touchCount(); ++i) {
        const engine::Touch touch = engine::Input::GetTouch(i);
        if (touch.phase == engine::Touch::Phase::Began && Unclaimed(touch.position))
            return true;
    }
    return false;
}

void FrontEnd::Awake()
{
    FrontScreen::startGame.Set([this] { StartGame(); });
    SplashScreen::quitToSystemHome.Set([] { Global::AndroidQuit(); });
    // The Missions tab has opened the mission screen; its Back goes home.
    FrontScreen::showMissions.Set([](std::function<void()> onExit) {
        if (MissionScreen::instance)
            MissionScreen::instance->SetExit(std::move(onExit));
    });
}

void FrontEnd::OnDestroy()
{
    FrontScreen::startGame.Set(nullptr);
    SplashScreen::quitToSystemHome.Clear();
    FrontScreen::showMissions.Set(nullptr);
}

bool FrontEnd::BuildScreens()
{
    std::string error;
    engine::GameObject* layout = engine::Templates::Load(LAYOUT, &error);
    if (!layout) {
        engine::Log::Error("front end: " + error);
        return false;
    }
    auto* canvasObject = engine::GameObject::Create("Canvas");
    canvasObject->AddComponent<engine::RectTransform>();
    canvasObject->AddComponent<engine::Canvas>();
    // The front end's artwork scales with the screen's area in tidy steps,
    // and the screen's turns reach the safe-area margins.
    canvasObject->AddComponent<ZindleCanvasScaler>();
    canvasObject->AddComponent<DeviceOrientation>();
    canvasObject->AddComponent<engine::GraphicRaycaster>();
    auto* events = engine::GameObject::Create("EventSystem");
    events->AddComponent<engine::EventSystem>();
    events->AddComponent<ZindleStandaloneInputModule>();
    screens = engine::Instantiate(layout, canvasObject->transform());
    // The coin fly-in of the front end's coin rewards (a coin present, the
    // coin video of the not-enough-coins popup), over the screens: its
    // coins are small coin swatches placed from the canvas's lower-left
    // corner, and the counters step up as they land.
    RunOverlays::BuildCoinFlyIn(canvasObject->transform(),
                                canvasObject->GetComponent<ZindleCanvasScaler>()->referenceResolution.y);
    // The fade over the front end (a theme change fades out before the reload).
    RunOverlays::Fill("Fader", canvasObject->transform(), engine::Color(0.0f, 0.0f, 0.0f, 1.0f))
        ->AddComponent<Fader>();
    return true;
}

FrontScreen* FrontEnd::front() const
{
    engine::Transform* t = screens ? screens->transform()->Find("Home/Front") : nullptr;
    if (!t || !t->gameObject()->activeInHierarchy())
        return nullptr;
    return t->gameObject()->GetComponent<FrontScreen>();
}

void FrontEnd::StartGame()
{
    if (starting_)
        return;
    starting_ = true;
    auto* loader = gameObject()->AddComponent<SceneLoader>();
    loader->nextScene = BRIDGE_SCENE;
    loader->Begin();
}

void FrontEnd::Update()
{
    // The grace counts from when the front screen shows (the tap that
    // passed the splash screen must not start a run).
    FrontScreen* f = screens ? front() : nullptr;
    if (f != shownFront_) {
        shownFront_ = f;
        shown_ = 0.0f;
    }
    shown_ += engine::Time::UnscaledDeltaTime();
    // A popup on the front screen (an offer, a message) takes the presses
    // until it is closed.
    if (f && f->notificationPopup && f->notificationPopup->gameObject()->activeInHierarchy())
        return;
    if (starting_ || shown_ < INPUT_GRACE || !StartPressed())
        return;
    if (!screens) {
        StartGame();
        return;
    }
    if (f)
        f->Exit();
}

} // namespace korvan
