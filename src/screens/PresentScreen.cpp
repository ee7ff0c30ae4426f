/*
 * Takes a present from offer to reward through the states Closed, Idle, Opening and Opened.
 * Enabled or a tap from the front page fetches the present, the next tap starts the box, and the
 * end of the opening comes back into OnClicked, which hands over to OnOpened to grant and reveal
 * it. DoublePresent grants a coin or key present again after a video, and Back closes the page and
 * looks for a further present. These steps share the present member, so it must stay unchanged
 * between fetching and granting.
 */
#include "screens/PresentScreen.h"

#include <string>

#include "core/GameData.h"
#include "core/SessionTally.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "screens/AdService.h"
#include "screens/HomeScreen.h"
#include "screens/ItemPrizeDisplay.h"
#include "screens/PresentController.h"
#include "screens/ScreenServices.h"
#include "screens/UICoins.h"
#include "ui/AE_CoinBling.h"
#include "ui/Gamepad.h"
#include "ui/ScreenManagerMain.h"
#include "world/CoinBlinger.h"

namespace korvan {

namespace {
const bool PresentScreenRegistered = (engine::ComponentRegistry::Register<PresentScreen>("PresentScreen"), true);

engine::GameObject* Child(engine::Transform* root, const char* path)
{
    engine::Transform* t = root->Find(path);
    return t ? t->gameObject() : nullptr;
}

void OnClick(engine::Transform* root, const char* path, std::function<void()> action)
{
    if (engine::GameObject* o = Child(root, path))
        if (auto* button = o->GetComponent<engine::Button>())
            button->onClick().AddListener(std::move(action));
}
} // namespace

PresentScreen* PresentScreen::instance = nullptr;

void PresentScreen::Awake()
{
    instance = this;
    prizeLabelObj = Child(transform(), "PrizeLabel");
    coinObj = Child(transform(), "PrizeLabel/Coin");
    keyObj = Child(transform(), "PrizeLabel/Key");
    doublerBtn = Child(transform(), "Doubler");
    doublerSpacer = Child(transform(), "Spacer2");
    if (engine::GameObject* o = Child(transform(), "PrizeDisplay"))
        prizeDisplay = o->GetComponent<ItemPrizeDisplay>();
    if (engine::GameObject* o = Child(transform(), "Box")) {
        presentFX = o->GetComponent<PresentController>();
        // This hook and the tap on the box call the same function; the state tells them apart.
        if (presentFX)
            presentFX->onOpenEnded = [this] { OnClicked(); };
    }
    if (doublerBtn)
        doublerBtn->SetActive(false);
    if (doublerSpacer)
        doublerSpacer->SetActive(false);
    OnClick(transform(), "Box", [this] { OnClicked(); });
    OnClick(transform(), "Back", [this] { Back(); });
    OnClick(transform(), "Doubler", [this] { DoublePresent(); });
}

void PresentScreen::OnDestroy()
{
    if (instance == this)
        instance = nullptr;
}

bool PresentScreen::TryGetPresent()
{
    // Replaces the held present even when none is due, in which case it becomes empty.
    present = PresentOffer::TryGet(random_);
    return present.has_value();
}

void PresentScreen::Enabled()
{
    SessionTally::Add("screens.Presents");
    // A present already fetched by OnClicked arrives here in Idle and is kept; a fresh fetch is
    // made when the page was closed or holds nothing. With no present due the page goes straight
    // back.
    if (state == StateKind::Closed || !present) {
        if (!TryGetPresent()) {
            Back();
            return;
        }
        state = StateKind::Idle;
    }
    ShowLabel(false);
    if (presentFX)
        presentFX->SetState(PresentController::State::Idle);
}

void PresentScreen::ShowLabel(bool on)
{
    if (prizeLabelObj)
        prizeLabelObj->SetActive(on);
}

void PresentScreen::OnClicked()
{
    switch (state) {
    case StateKind::Closed: {
        HomeScreen* home = HomeScreen::instance;
        // From Closed, a tap counts just on the splash or front page of the home screen.
        if (!home || !(home->isShowingScreen(static_cast<int>(HomeScreen::Screen::Splash)) ||
                       home->isShowingScreen(static_cast<int>(HomeScreen::Screen::Front))))
            return;
        if (!TryGetPresent())
            return;
        // Set before Open, so that Enabled finds Idle and keeps the present fetched above instead
        // of fetching another.
        state = StateKind::Idle;
        home->Open(HomeScreen::Screen::Present);
        break;
    }
    case StateKind::Idle:
        state = StateKind::Opening;
        // The box's opening clip flies a coin present's coins out of it
        // (its coin fly-in event); other presents fly nothing.
        if (AE_CoinBling* bling = presentFX ? presentFX->GetComponent<AE_CoinBling>() : nullptr)
            bling->reward = present && present->type == PresentOffer::Type::Coin ? present->value : 0;
        // They land on the page's coin counter.
        if (engine::GameObject* counter = Child(transform(), "Coins/Icon"); counter && CoinBlinger::instance) {
            const glm::vec3 p = counter->transform()->position();
            CoinBlinger::instance->coinTarget = CoinBlinger::instance->ConvertPosition(glm::vec2(p.x, p.y));
        }
        if (presentFX)
            presentFX->SetState(PresentController::State::Opening);
        // From here on a call of OnClicked means that the opening has ended, so interaction is off
        // until OnOpened turns it on again.
        EnableInteraction(false);
        if (ScreenServices::current)
            ScreenServices::current->PlaySound("UI_Select");
        // Without a box nothing would report the end, so the present opens at once.
        if (!presentFX)
            OnOpened();
        break;
    case StateKind::Opening: OnOpened(); break;
    case StateKind::Opened: break;
    }
}

// Grants the held present and saves right away, then notifies the listeners of UICoins. It leaves
// present in place, which lets DoublePresent call it a second time.
void PresentScreen::Collect()
{
    if (!present)
        return;
    lastItems = present->Collect(random_);
    GameData::Save();
    UICoins::onChange.Invoke();
    SessionTally::Add("presents-opened");
}

void PresentScreen::OnOpened()
{
    // A late or repeated end of the opening stops here: the state turns to Opened further down, so
    // one opening grants once.
    if (state != StateKind::Opening || !present)
        return;
    Collect();
    const bool item = present->type == PresentOffer::Type::Item;
    const bool key = present->type == PresentOffer::Type::Key;
    if (presentFX) {
        presentFX->SetState(PresentController::State::Opened);
        presentFX->EnableKey(key);
    }
    if (coinObj)
        coinObj->SetActive(present->type == PresentOffer::Type::Coin);
    if (keyObj)
        keyObj->SetActive(key);
    ShowLabel(!item);
    if (engine::GameObject* amount = Child(transform(), "PrizeLabel/Amount"))
        if (auto* text = amount->GetComponent<engine::Text>())
            text->SetText(std::to_string(present->value));
    // An item present gets no doubler; for the others the button shows when a video is ready.
    const bool video = !item && AdService::current && AdService::current->IsRewardedVideoAvailable();
    if (doublerBtn)
        doublerBtn->SetActive(video);
    if (doublerSpacer)
        doublerSpacer->SetActive(video);
    EnableInteraction(true);
    state = StateKind::Opened;
    if (item && prizeDisplay) {
        const std::string caption =
            lastItems.prizes.empty() ? std::string("-") : lastItems.caption;
        prizeDisplay->Fill(caption, lastItems.prizes);
        std::vector<std::function<void()>> equips;
        for (const ItemPrize& p : lastItems.prizes)
            equips.push_back(p.onEquip);
        // equips is copied into the callback, since lastItems may hold a later present by the time
        // the popup closes. A result of 0 or less equips nothing.
        prizeDisplay->Show([equips](int result) {
            if (result <= 0)
                return;
            for (const auto& e : equips)
                if (e)
                    e();
            GameData::Save();
            if (HomeScreen::instance) {
                HomeScreen::instance->RefreshCostume();
                HomeScreen::instance->RefreshBoard();
            }
        });
    }
}

void PresentScreen::DoublePresent()
{
    if (state != StateKind::Opened || !present || present->type == PresentOffer::Type::Item || !AdService::current)
        return;
    ShowLabel(false);
    // Hiding the button keeps one present from being doubled twice.
    if (doublerBtn)
        doublerBtn->SetActive(false);
    EnableInteraction(false);
    if (ScreenServices::current)
        ScreenServices::current->MuteGame();
    // The first callback grants when the reward is "credit"; the second gives sound and
    // interaction back and grants nothing.
    AdService::current->ShowRewardedVideo(
        "wheel_enhancemnet", "credit", 1,
        [this](const std::string& reward, int) {
            if (reward == "credit")
                Collect();
        },
        [this] {
            if (ScreenServices::current)
                ScreenServices::current->UnmuteGame();
            EnableInteraction(true);
        });
}

void PresentScreen::Back()
{
    // Fetched before the page closes, so the box can be put back to its waiting look if another
    // present is due. The state still becomes Closed, and the next visit fetches again.
    const bool another = TryGetPresent();
    if (another) {
        ShowLabel(false);
        if (presentFX)
            presentFX->SetState(PresentController::State::Idle);
    }
    state = StateKind::Closed;
    if (prizeDisplay && prizeDisplay->gameObject()->activeSelf())
        prizeDisplay->Dismiss();
    if (ScreenManagerMain* main = ScreenManagerMain::instance)
        main->Open(ScreenManagerMain::Screen::Home, static_cast<int>(HomeScreen::Screen::Front));
    if (HomeScreen::instance && HomeScreen::instance->present)
        HomeScreen::instance->present->SetActive(GameData::IsLoaded() && GameData::IsPresentAvaliable());
}

void PresentScreen::Update()
{
    // Back is ignored during Opening: it would set Closed, OnOpened would then return early and
    // the present would not be granted.
    if (state != StateKind::Opening && Gamepad::GetButtonDown(Gamepad::BACK))
        Back();
}

} // namespace korvan
