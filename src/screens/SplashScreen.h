#pragma once

#include <string>

#include "engine/base/Hook.h"
#include "ui/UIScreen.h"

namespace korvan {

// The first screen of the front end: on the process's first visit it waits
// for a tap (any touch or a primary mouse press) and then opens the front
// screen; every later visit passes straight through. While it shows it runs
// the deep links that arrived meanwhile, and the gamepad's BACK sends the
// game to the system's home screen. Showing it registers the deep-link
// scheme and its handlers, once per process.
class SplashScreen : public UIScreen {
public:
    static constexpr const char* DEEPLINK_PROTOCOL = "wobbokorvan";

    // The deep-link scheme and handlers are registered (once per process).
    static inline bool bDeeplinksRegistered = false;
    // The front end has been entered once in this process.
    static inline bool hasShown = false;
    // Sets the deep links' scheme and registers their handlers (installed
    // by the deep-link layer); called once with DEEPLINK_PROTOCOL.
    static engine::Hook<void(const std::string& scheme)> registerDeeplinks;
    // Sends the game to the system's home screen (the global object).
    static engine::Hook<void()> quitToSystemHome;

    // This instance has already opened the front screen.
    bool autoSkipped = false;

    static void RegisterDeeplinkHandlers();
    // Back to a fresh process (tests).
    static void ResetStatics();

    void Enabled() override;
    void Update() override;

private:
    static void OpenFront();
    bool openNext_ = false;
};

} // namespace korvan
