#include "screens/SplashScreen.h"

#include "core/SessionTally.h"
#include "engine/input/Input.h"
#include "engine/scene/ComponentRegistry.h"
#include "screens/FrontScreen.h"
#include "screens/HomeScreen.h"
#include "ui/Gamepad.h"
#include "ui/ScreenManagerMain.h"

namespace korvan {

namespace {
const bool SplashScreenRegistered = (engine::ComponentRegistry::Register<SplashScreen>("SplashScreen"), true);
}

engine::Hook<void(const std::string&)> SplashScreen::registerDeeplinks;
engine::Hook<void()> SplashScreen::quitToSystemHome;

void SplashScreen::RegisterDeeplinkHandlers()
{
    if (bDeeplinksRegistered)
        return;
    bDeeplinksRegistered = true;
    registerDeeplinks.Invoke(DEEPLINK_PROTOCOL);
}

void SplashScreen::ResetStatics()
{
    bDeeplinksRegistered = false;
    hasShown = false;
}

void SplashScreen::OpenFront()
{
    if (ScreenManagerMain::instance)
        ScreenManagerMain::instance->Open(ScreenManagerMain::Screen::Home, static_cast<int>(HomeScreen::Screen::Front));
}

void SplashScreen::Enabled()
{
    openNext_ = false;
    RegisterDeeplinkHandlers();
    SessionTally::Add("screens.Splash");
}

void SplashScreen::Update()
{
    // The tap is asked for on the process's first visit only. The front
    // screen opens the frame after a tap, so that the tap's press stays on
    // this screen and clicks nothing of the front screen.
    if (openNext_) {
        openNext_ = false;
        OpenFront();
    }
    const bool tapped = engine::Input::touchCount() > 0 || engine::Input::GetMouseButtonDown(0);
    if (tapped) {
        autoSkipped = true;
        hasShown = true;
        openNext_ = true;
    } else if (hasShown && !autoSkipped) {
        autoSkipped = true;
        OpenFront();
    }
    FrontScreen::runPendingDeepLinks.Invoke();
    if (Gamepad::GetButtonDown(Gamepad::BACK))
        quitToSystemHome.Invoke();
}

} // namespace korvan
