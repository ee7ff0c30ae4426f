/*
 * Runs the main menu: it opens the other screens, shows message popups and asks for an offer after
 * a run. Starting the game, showing missions or the wheel and quitting go through static hooks
 * that other code installs. Enabled subscribes to the popup events and OnDisable ends the
 * subscriptions, so the two have to stay paired. Update counts down to the offer, and leaving_
 * stops that countdown once Play has been pressed.
 */
#include "screens/FrontScreen.h"
#include "screens/LayoutLookup.h"

#include "core/SessionTally.h"
#include "online/NotificationPopup.h"
#include "online/OfferPopupController.h"
#include "online/ZindleMessages.h"

#include "engine/base/Time.h"
#include "engine/scene/ComponentRegistry.h"

#include "core/GameData.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "screens/HomeScreen.h"
#include "screens/MeScreen.h"
#include "screens/PlateAnimatorController.h"
#include "ui/Fader.h"
#include "ui/Gamepad.h"
#include "ui/PopupDialog.h"
#include "ui/ScreenManagerMain.h"

namespace korvan {

namespace {
constexpr auto& Wire = LayoutLookup::Wire;

const bool FrontScreenRegistered = (engine::ComponentRegistry::Register<FrontScreen>("FrontScreen"), true);
}

engine::Hook<void()> FrontScreen::startGame;
engine::Hook<void(std::function<void()>)> FrontScreen::showMissions;
engine::Hook<void(std::function<void()>, std::function<void(const std::string&)>)> FrontScreen::showPrizeWheel;
engine::Hook<void()> FrontScreen::quitToSystem;
engine::Event<> FrontScreen::serverPopup;
engine::Hook<void()> FrontScreen::runPendingDeepLinks;
bool FrontScreen::backFromRun = false;

namespace {

void OpenMain(ScreenManagerMain::Screen screen, int sub)
{
    if (ScreenManagerMain::instance)
        ScreenManagerMain::instance->Open(static_cast<int>(screen), sub);
}

void OpenHome(HomeScreen::Screen sub)
{
    OpenMain(ScreenManagerMain::Screen::Home, static_cast<int>(sub));
}

} // namespace

// The search is case-sensitive and matches anywhere in the id: "NewBoard2" gives Boards, while
// "board2" gives Costumes.
int FrontScreen::MeTabForPrize(const std::string& prizeId)
{
    return prizeId.find("Board") != std::string::npos ? static_cast<int>(MeScreen::Screen::Boards)
                                                       : static_cast<int>(MeScreen::Screen::Costumes);
}

void FrontScreen::Awake()
{
    if (engine::Transform* area = transform()->Find("NotificationArea"))
        notificationArea = area->gameObject();
    if (engine::Transform* popup = transform()->Find("NotificationDialog")) {
        notificationPopup = popup->gameObject()->GetComponent<PopupDialog>();
        if (engine::Transform* ok = popup->Find("OK")) {
            if (auto* button = ok->gameObject()->GetComponent<engine::Button>())
                button->onClick().AddListener([this] {
                    if (notificationPopup)
                        notificationPopup->DismissWithResult(0);
                });
        }
    }
    engine::Transform* root = transform();
    Wire(root, "Settings", [this] { OnSettings(); });
    Wire(root, "Tabs/Play", [this] { Exit(); });
    Wire(root, "Tabs/Missions", [this] { OnMissions(); });
    Wire(root, "Tabs/PrizeWheel", [this] { OnPrizeWheel(); });
    Wire(root, "Tabs/Me", [this] { OnMe(); });
    Wire(root, "Tabs/Shop", [this] { OnShop(); });
}

void FrontScreen::Enabled()
{
    leaving_ = false;
    if (plateAnimator)
        plateAnimator->GotoHome();
    // A token of 0 means not subscribed. The test keeps a second Enabled without an OnDisable
    // between from subscribing twice and showing a message twice.
    if (!popupToken_)
        popupToken_ = serverPopup.Subscribe([this] {
            if (notificationPopup)
                notificationPopup->Show();
        });
    if (!messagePopupToken_)
        messagePopupToken_ = ZindleMessages::showPopup.Subscribe([this](const ZindleMessages::Popup& popup) {
            // The cast gives null when there is no popup and when it is a plain PopupDialog; the
            // message is then neither shown nor counted.
            if (auto* dialog = dynamic_cast<NotificationPopup*>(notificationPopup)) {
                SessionTally::Add("messages.popup");
                dialog->Show(popup);
            }
        });
    // IsLoaded is tested first, so the flag is not read before the game data is there.
    if (notificationArea)
        notificationArea->SetActive(GameData::IsLoaded() && GameData::GetFlag(GameData::GameFlag::ViewedHowToPlay));
    // The flag is used up here, so one finished run starts one countdown.
    if (backFromRun) {
        backFromRun = false;
        offerIn_ = OFFER_DELAY;
    } else if (offerIn_ >= 0.0f) {
        offerIn_ = OFFER_DELAY; // left before it was asked: again after the delay
    }
}

void FrontScreen::AskForOffer()
{
    // Set below zero before asking, so that the next Update does not ask again.
    offerIn_ = -1.0f;
    OfferPopupController::instance().ShowAnOffer(
        [](OfferPopupController::Offer& offer) {
            SessionTally::Add("offers.shown");
            SessionTally::Add("offers." + offer.tag);
            if (offer.popup)
                ZindleMessages::ShowPopup(*offer.popup);
        },
        OFFER_GROUP, 0);
}

void FrontScreen::OnSettings()
{
    OpenHome(HomeScreen::Screen::Settings);
}

void FrontScreen::OnMissions()
{
    OpenHome(HomeScreen::Screen::Missions);
    showMissions.Invoke([] { OpenHome(HomeScreen::Screen::Front); });
}

void FrontScreen::OnPrizeWheel()
{
    OpenMain(ScreenManagerMain::Screen::PrizeWheel, -1);
    if (plateAnimator)
        plateAnimator->GotoWheel();
    // The callback keeps a Ref to the plates and looks them up when the wheel closes; if they are
    // gone by then, it still opens the front page.
    engine::Ref<PlateAnimatorController> plates = plateAnimator;
    showPrizeWheel.Invoke(
        [plates] {
            OpenHome(HomeScreen::Screen::Front);
            if (PlateAnimatorController* p = plates.Get())
                p->GotoHome();
        },
        [](const std::string& prizeId) { OpenMain(ScreenManagerMain::Screen::Me, MeTabForPrize(prizeId)); });
}

void FrontScreen::OnMe()
{
    OpenMain(ScreenManagerMain::Screen::Me, -1);
}

void FrontScreen::OnShop()
{
    OpenMain(ScreenManagerMain::Screen::Shop, -1);
}

// A second press during the fade would start the game twice, so leaving_ lets the first one
// through and Enabled resets it. Without a fader the game starts at once.
void FrontScreen::Exit()
{
    if (leaving_)
        return;
    leaving_ = true;
    EnableInteraction(false);
    auto start = [] { startGame.Invoke(); };
    if (Fader::instance)
        Fader::instance->FadeOut(0.2f, true, start);
    else
        start();
}

// Setting the tokens back to 0 is what lets the next Enabled subscribe again.
void FrontScreen::OnDisable()
{
    if (popupToken_) {
        serverPopup.Unsubscribe(popupToken_);
        popupToken_ = 0;
    }
    if (messagePopupToken_) {
        ZindleMessages::showPopup.Unsubscribe(messagePopupToken_);
        messagePopupToken_ = 0;
    }
}

void FrontScreen::Update()
{
    runPendingDeepLinks.Invoke();
    if (offerIn_ >= 0.0f && !leaving_) {
        // Not over another popup: the offer waits until that one is closed.
        const bool popupUp = notificationPopup && notificationPopup->gameObject()->activeSelf();
        // Unscaled time keeps the countdown independent of the game's time scale. An open popup
        // holds it where it is: with 0.3 s left when the popup appears, 0.3 s are still to run
        // after it closes.
        if (!popupUp)
            offerIn_ -= engine::Time::UnscaledDeltaTime();
        if (offerIn_ < 0.0f)
            AskForOffer();
    }
    if (Gamepad::GetButtonDown(Gamepad::BACK))
        quitToSystem.Invoke();
}

} // namespace korvan
