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

void SplashScreen::Enabled()
{
    RegisterDeeplinkHandlers();
    SessionTally::Add("screens.Splash");
}

void SplashScreen::Update()
{
    // The tap is asked for on the process's first visit only.
    const bool tapped = engine::Input::touchCount() > 0 || engine::Input::GetMouseButtonDown(0);
    if (tapped || (hasShown && !autoSkipped)) {
        autoSkipped = true;
        hasShown = true;
        if (ScreenManagerMain::instance)
            ScreenManagerMain::instance->Open(ScreenManagerMain::Screen::Home, static_cast<int>(HomeScreen::Screen::Front));
    }
    FrontScreen::runPendingDeepLinks.Invoke();
    if (Gamepad::GetButtonDown(Gamepad::BACK))
        quitToSystemHome.Invoke();
}

} // namespace korvan
