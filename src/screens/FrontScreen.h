#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/Event.h"
#include "engine/base/Hook.h"
#include "engine/scene/Ref.h"
#include "ui/UIScreen.h"

namespace engine {
class GameObject;
}

namespace korvan {

class PlateAnimatorController;
class PopupDialog;

// The main menu of the front end: Play and the tabs (missions, prize wheel,
// Me, shop) and the settings button.
class FrontScreen : public UIScreen {
public:
    engine::Ref<PlateAnimatorController> plateAnimator;
    engine::GameObject* notificationArea = nullptr;
    // The popup on child "NotificationDialog" that shows a server message.
    PopupDialog* notificationPopup = nullptr;

    // Raised by the server messages when one asks for the popup; the front
    // screen shows it while it is shown itself.
    static engine::Event<> serverPopup;
    // Runs the deep links that arrived while the game was busy (the deep
    // link handler installs it); the front end's screens call it each frame.
    static engine::Hook<void()> runPendingDeepLinks;

    // What the front end's neighbours do for it (installed by the run flow
    // and the shop/mission screens): configure and load the game scene, show
    // the mission list and the prize wheel with their exit actions, and
    // quit to the system's home screen.
    static engine::Hook<void()> startGame;
    static engine::Hook<void(std::function<void()> onExit)> showMissions;
    static engine::Hook<void(std::function<void()> onExit, std::function<void(const std::string&)> onEquip)> showPrizeWheel;
    static engine::Hook<void()> quitToSystem;

    // Back from a run, the front screen asks for the best offer of its
    // group a moment after it shows (while no other popup is up) and shows
    // it in the message popup. The run flow sets backFromRun when a run ends.
    static constexpr int32_t OFFER_GROUP = 0;
    static constexpr float OFFER_DELAY = 0.5f;
    static bool backFromRun;

    // The Me tab a won prize opens: Boards when its id holds "Board".
    static int MeTabForPrize(const std::string& prizeId);

    void OnSettings();
    void OnMissions();
    void OnPrizeWheel();
    void OnMe();
    void OnShop();
    // Play: fades out and starts the game.
    void Exit();

    void Awake() override;
    void Enabled() override;
    void Update() override;
    void OnDisable() override;

private:
    void AskForOffer();
    bool leaving_ = false;
    // Seconds until the offer is asked for; below zero: none pending.
    float offerIn_ = -1.0f;
    engine::EventToken popupToken_ = 0;
    // The server messages' popups, shown while this screen is.
    engine::EventToken messagePopupToken_ = 0;
};

} // namespace korvan
