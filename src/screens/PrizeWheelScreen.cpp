/*
 * Runs two prize wheels, index 0 for costumes and 1 for boards, from choosing one to handing out
 * its prize. SelectWheel checks the coins, a drag or the spin button launches the wheel, and the
 * wheel's callbacks drive the rest: OnSpinBegun charges and records the spin, OnResult completes
 * it and ShowOutcome opens the popup. Closing the popup returns to State::Normal, and an equip
 * also leaves the screen. activeWheel is -1 when no wheel is chosen, and spin holds a paid spin
 * until its result. Enabled picks up spins left over from an earlier game.
 */
#include "screens/PrizeWheelScreen.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "core/GameData.h"
#include "core/SessionTally.h"
#include "engine/base/Random.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "online/Analytics.h"
#include "online/ZindleHaptic.h"
#include "screens/AdService.h"
#include "screens/FrontScreen.h"
#include "screens/InsufficientFundsDialog.h"
#include "screens/ItemPreviewImage.h"
#include "screens/ItemPrizeDisplay.h"
#include "screens/ScreenServices.h"
#include "screens/UICoins.h"
#include "ui/Gamepad.h"
#include "shop/PrizeWheelEnhancementManager.h"
#include "shop/PrizeWheelHelper.h"
#include "shop/PrizeWheelItem.h"
#include "shop/RewardChestManager.h"
#include "ui/PopupDialog.h"
#include "ui/ScreenManagerMain.h"
#include "ui/Translation.h"

namespace korvan {

namespace {
const bool PrizeWheelScreenRegistered =
    (engine::ComponentRegistry::Register<PrizeWheelScreen>("PrizeWheelScreen"), true);

engine::GameObject* Child(engine::Transform* root, const std::string& path)
{
    engine::Transform* t = root ? root->Find(path) : nullptr;
    return t ? t->gameObject() : nullptr;
}

void OnClick(engine::Transform* root, const std::string& path, std::function<void()> action)
{
    if (engine::GameObject* o = Child(root, path))
        if (auto* button = o->GetComponent<engine::Button>())
            button->onClick().AddListener(std::move(action));
}

void SetText(engine::Transform* root, const std::string& path, const std::string& value)
{
    if (engine::GameObject* o = Child(root, path))
        if (auto* text = o->GetComponent<engine::Text>())
            text->SetText(value);
}

PrizeWheelSpin::Wheel WheelKind(int wheel)
{
    return wheel == 1 ? PrizeWheelSpin::Wheel::Board : PrizeWheelSpin::Wheel::Costume;
}

std::string SegmentId(engine::GameObject* segment)
{
    if (auto* item = segment->GetComponent<PrizeWheelItem>())
        return item->ID;
    return segment->name();
}

constexpr float TAB_TWEEN_SECONDS = 0.2f;
constexpr const char* TICK_SOUND = "Korvan/Base/Audio/SFX/WheelTick";
} // namespace

PrizeWheelScreen* PrizeWheelScreen::instance = nullptr;

void PrizeWheelScreen::Awake()
{
    instance = this;
    for (int w = 0; w < 2; ++w) {
        PrizeWheel& wheel = wheels[static_cast<size_t>(w)];
        wheel.armAngle = ARM_ANGLE;
        if (engine::Transform* root = transform()->Find(std::string("Wheels/") + WHEEL_NAMES[w])) {
            wheelRoot_[w] = root;
            wheelDisc_[w] = root->Find("Wheel");
            enhancements_[w] = root->gameObject()->GetComponent<PrizeWheelEnhancementManager>();
            if (wheelDisc_[w])
                helpers_[w] = wheelDisc_[w]->gameObject()->GetComponent<PrizeWheelHelper>();
            arms_[w] = root->Find("Arm");
            // The clip is loaded once and shared by the sources of both wheels; several sources
            // let a new tick start while earlier ones still sound.
            static const engine::AudioClipRef tick = engine::AudioClip::Load(TICK_SOUND);
            for (int i = 0; i < PrizeWheel::numAudioSources; ++i) {
                auto* source = engine::GameObject::Create("Tick", root)->AddComponent<engine::AudioSource>();
                source->playOnAwake = false;
                source->SetSpatialBlend(0.0f);
                source->SetClip(tick);
                source->SetPitch(PrizeWheel::minPitch);
                source->SetOutputAudioMixerGroup(engine::AudioMixerGroup::Named("SFX"));
                tickSources_[w].push_back(source);
            }
        }
        wheel.onTickSound = [this, w](float pitch) { PlayTick(w, pitch); };
        UpdateSegments(w, true);
        // The callbacks take w by value, so each keeps its own wheel after the loop has moved on.
        wheel.onSpinBegun = [this, w] { OnSpinBegun(w); };
        wheel.onSpinResult = [this, w](const std::string& id) { OnResult(w, id); };
        wheel.onTick = [this, w](int index) { UpdatePrizeTab(w, index); };
    }
    if (engine::Transform* tabs = transform()->Find("Spinning/PrizePreviewTab"))
        for (size_t i = 0; i < tabs->childCount(); ++i)
            tabs_.push_back(tabs->GetChild(i)->gameObject());
    tabFilled_.assign(tabs_.size(), false);
    OnClick(transform(), "Prespin/Enhance", [this] { ViewEnhancementAd(); });
    if (engine::GameObject* o = Child(transform(), "PrizeDisplay"))
        prizeDisplay = o->GetComponent<ItemPrizeDisplay>();
    OnClick(transform(), "Normal/SpinCostume/Button", [this] { SelectWheel(0); });
    OnClick(transform(), "Normal/SpinBoard/Button", [this] { SelectWheel(1); });
    OnClick(transform(), "Normal/Back", [this] { Back(); });
    OnClick(transform(), "Prespin/Cancel", [this] {
        // Cleared first, because ChangeState reads activeWheel to decide which wheels to show.
        activeWheel = -1;
        ChangeState(State::Normal);
    });
    OnClick(transform(), "Prespin/Spin", [this] { OnPrizeWheelSpun(); });
    OnClick(transform(), "Normal/DailyChest", [this] { OpenDailyChest(); });
    // The chests' record is read once per game.
    static bool chestsLoaded = false;
    // If the game data is not loaded yet, the flag stays false and a later Awake tries again.
    if (!chestsLoaded && GameData::IsLoaded()) {
        RewardChestManager::instance().LoadFromFile();
        chestsLoaded = true;
    }
    OnClick(transform(), "NotEnough/OK", [this] {
        if (engine::GameObject* o = Child(transform(), "NotEnough"))
            o->SetActive(false);
    });
    FrontScreen::showPrizeWheel.Set(
        [this](std::function<void()> exit, std::function<void(const std::string&)> equip) { Show(exit, equip); });
}

void PrizeWheelScreen::OnDestroy()
{
    if (instance == this)
        instance = nullptr;
    // The function set in Awake holds this, so it has to go along with the screen.
    FrontScreen::showPrizeWheel.Clear();
}

void PrizeWheelScreen::Show(std::function<void()> exit, std::function<void(const std::string&)> equipExit)
{
    // Both callbacks are in place before activation, since Enabled may take a resumed spin
    // straight to its popup.
    onExit = std::move(exit);
    onEquipExit = std::move(equipExit);
    if (!gameObject()->activeSelf())
        gameObject()->SetActive(true);
}

void PrizeWheelScreen::Enabled()
{
    SessionTally::Add("screens.PrizeWheel");
    UpdateSpinAvaliability();
    if (engine::GameObject* o = Child(transform(), "NotEnough"))
        o->SetActive(false);
    // A spin the last game did not finish, granted at start-up: shown
    // resting where it was going, with its prize.
    if (!spin) {
        if (auto resumed = PrizeWheelSpin::TakeResumed()) {
            const int w = static_cast<int>(resumed->spin.wheel);
            activeWheel = w;
            ChangeState(State::Spinning);
            PrizeWheel& wheel = wheels[static_cast<size_t>(w)];
            // The outcome is already known, so spin stays empty and OnResult is not involved: the
            // wheel is turned straight to its resting angle and ShowOutcome does the rest.
            wheel.wheelAngle = resumed->spin.restingAngle;
            ApplyRotation(w);
            lastPrizeId = resumed->spin.restingSegment;
            lastOutcome = std::move(resumed->outcome);
            // ChangeState has just enabled the wheel for Spinning; it is already at rest, so it
            // goes off again.
            wheel.SetEnabled(false);
            SessionTally::Add("wheel-spins.resumed");
            ShowOutcome();
            return;
        }
    }
    // One from an older game that did not name its segment lands here.
    if (!spin) {
        if (auto pending = PrizeWheelSpin::Pending()) {
            const int w = static_cast<int>(pending->wheel);
            // OnResult ignores a result while spin is empty, so the record is put back before the
            // wheel resumes.
            spin = pending;
            activeWheel = w;
            ChangeState(State::Spinning);
            wheels[static_cast<size_t>(w)].Resume(pending->restingAngle);
            ApplyRotation(w);
            return;
        }
    }
    // A spin still held from before the screen was hidden continues; a wheel that was merely
    // chosen falls back to Normal.
    ChangeState(activeWheel >= 0 && spin ? State::Spinning : State::Normal);
}

void PrizeWheelScreen::UpdateSpinAvaliability()
{
    // Without loaded data the balance counts as 0. A price equal to the balance is affordable: at
    // a price of 100, 100 coins show white and 99 show red.
    const int32_t coins = GameData::IsLoaded() ? GameData::GetTotalCoinCount() : 0;
    const char* buttons[] = {"Normal/SpinCostume/Button", "Normal/SpinBoard/Button"};
    for (int w = 0; w < 2; ++w) {
        const int32_t price = PrizeWheelSpin::PriceOf(WheelKind(w));
        const std::string path = std::string(buttons[w]) + "/BG/Content/Text";
        SetText(transform(), path, std::to_string(price));
        if (engine::GameObject* o = Child(transform(), path))
            if (auto* text = o->GetComponent<engine::Text>())
                text->SetColor(coins >= price ? engine::Color(1, 1, 1, 1) : engine::Color(0.9f, 0.2f, 0.2f, 1));
    }
    SetText(transform(), "Coins/Value", std::to_string(coins));
}

void PrizeWheelScreen::ChangeState(State s)
{
    state = s;
    // STATE_NAMES is indexed by the value of State, so the two must keep the same order.
    for (int i = 0; i < 3; ++i)
        if (engine::GameObject* o = Child(transform(), STATE_NAMES[i]))
            o->SetActive(i == static_cast<int>(s));
    // With activeWheel at -1 both wheels show; with 0 or 1 the other one is hidden. The chosen
    // wheel runs outside Normal, and one already launched is not switched off here even in Normal.
    for (int w = 0; w < 2; ++w) {
        const bool active = w == activeWheel;
        if (wheelRoot_[w])
            wheelRoot_[w]->gameObject()->SetActive(active || activeWheel < 0);
        PrizeWheel& wheel = wheels[static_cast<size_t>(w)];
        if (active && s != State::Normal)
            wheel.SetEnabled(true);
        else if (!(active && wheel.spinLaunched))
            wheel.SetEnabled(false);
    }
}

void PrizeWheelScreen::SelectWheel(int w)
{
    if (w < 0 || w > 1 || spin)
        return;
    // Checks the balance without taking coins; OnSpinBegun charges when the wheel is launched.
    const int32_t price = PrizeWheelSpin::PriceOf(WheelKind(w));
    if (!GameData::IsLoaded() || GameData::GetTotalCoinCount() < price) {
        // Not enough coins: the shop's popup (a coin video, or the shop, whose Back
        // reopens the wheels); the screen's own note where the popup is missing.
        if (InsufficientFundsDialog::instance) {
            // The callback uses the static instance and holds no pointer to this screen, so it can
            // run later whatever became of it.
            InsufficientFundsDialog::Show([] {
                if (ScreenManagerMain::instance)
                    ScreenManagerMain::instance->Open(ScreenManagerMain::Screen::PrizeWheel, -1);
            });
        } else if (engine::GameObject* o = Child(transform(), "NotEnough")) {
            o->SetActive(true);
        }
        return;
    }
    activeWheel = w;
    wheels[static_cast<size_t>(w)].Reset();
    ChangeState(State::Prespin);
    UpdateEnhanceButton();
}

std::optional<ItemPrize::Type> PrizeWheelScreen::ParsePrizeID(std::string_view id)
{
    return ItemPrize::ParseType(id);
}

void PrizeWheelScreen::UpdateSegments(int w, bool force)
{
    PrizeWheel& wheel = wheels[static_cast<size_t>(w)];
    // prizes and segments_ are filled in the same order, so one index serves both. Without a
    // helper the children of the disc are read once, segments_ stays empty and no glow is shown.
    if (helpers_[w]) {
        wheel.prizes.clear();
        segments_[w] = helpers_[w]->UpdateSegments(force);
        for (engine::GameObject* segment : segments_[w])
            wheel.prizes.push_back(SegmentId(segment));
    } else if (wheelDisc_[w] && wheel.prizes.empty()) {
        for (size_t i = 0; i < wheelDisc_[w]->childCount(); ++i)
            wheel.prizes.push_back(SegmentId(wheelDisc_[w]->GetChild(i)->gameObject()));
    }
}

void PrizeWheelScreen::UpdateEnhanceButton()
{
    PrizeWheelEnhancementManager* e = enhancement(activeWheel);
    const bool show = e && e->avaliable() && AdService::current && AdService::current->IsRewardedVideoAvailable();
    if (engine::GameObject* o = Child(transform(), "Prespin/Enhance"))
        o->SetActive(show);
}

void PrizeWheelScreen::ViewEnhancementAd()
{
    // The wheel is remembered because activeWheel can change while the video runs; both callbacks
    // compare it before touching the wheel.
    const int w = activeWheel;
    PrizeWheelEnhancementManager* e = enhancement(w);
    if (state != State::Prespin || !e || !e->avaliable() || !AdService::current)
        return;
    EnableInteraction(false);
    if (ScreenServices::current)
        ScreenServices::current->MuteGame();
    wheels[static_cast<size_t>(w)].SetEnabled(false);
    AdService::current->ShowRewardedVideo(
        "wheel_enhancemnet", "Enhance", 1,
        [this, w](const std::string& reward, int) {
            PrizeWheelEnhancementManager* m = enhancement(w);
            if (reward != "Enhance" || !m || activeWheel != w)
                return;
            // The segments are rebuilt after the step, so that prizes lists what the enhanced
            // wheel shows.
            m->Step();
            UpdateSegments(w, true);
            SessionTally::Add("wheel-enhancements");
            UpdateEnhanceButton();
        },
        [this, w] {
            if (ScreenServices::current)
                ScreenServices::current->UnmuteGame();
            EnableInteraction(true);
            if (activeWheel == w && state != State::Normal)
                wheels[static_cast<size_t>(w)].SetEnabled(true);
        });
}

void PrizeWheelScreen::SetGlow(engine::GameObject* segment)
{
    auto glowOf = [](engine::GameObject* s) -> engine::GameObject* {
        engine::Transform* t = s ? s->transform()->Find("SelectedGlow") : nullptr;
        return t ? t->gameObject() : nullptr;
    };
    // Off before on: if the same segment is passed again it ends up lit. Passing null just puts
    // the old glow out.
    if (engine::GameObject* g = glowOf(glow_))
        g->SetActive(false);
    glow_ = segment;
    if (engine::GameObject* g = glowOf(glow_))
        g->SetActive(true);
}

void PrizeWheelScreen::UpdatePrizeTab(int w, int index)
{
    const auto& prizes = wheels[static_cast<size_t>(w)].prizes;
    if (index < 0 || static_cast<size_t>(index) >= prizes.size())
        return;
    // The glow follows the arm once the wheel has slowed.
    if (wheels[static_cast<size_t>(w)].spinSpeed < PrizeWheel::launchSpeedRequired &&
        static_cast<size_t>(index) < segments_[w].size())
        SetGlow(segments_[w][static_cast<size_t>(index)]);
    const std::string& id = prizes[static_cast<size_t>(index)];
    // Tabs are named after prize ids, so segments with the same id share a tab. An id with no tab
    // leaves them hidden.
    for (size_t i = 0; i < tabs_.size(); ++i) {
        const bool on = tabs_[i]->name() == id;
        tabs_[i]->SetActive(on);
        if (!on || tabFilled_[i])
            continue;
        // The first time a tab shows, it gets a picture of such a prize.
        tabFilled_[i] = true;
        // The tab counts as filled even if it has no "Picture", so the search is not repeated.
        engine::Transform* t = tabs_[i]->transform()->Find("Picture");
        auto* picture = t ? t->gameObject()->GetComponent<engine::RawImage>() : nullptr;
        if (!picture)
            continue;
        using Type = ItemPrize::Type;
        if (auto type = ParsePrizeID(id)) {
            ItemPreviewImage::ShowItem(picture, ItemPrize::RenderIdOf(*type), ItemPrize::PreviewIndex(*type));
        } else if (id == "BoardCombo") {
            // A combo is not a single item; its picture is a board put together from a deck,
            // trucks and a graphic.
            ItemPreviewImage::ShowBoard(picture, ItemPrize::PreviewIndex(Type::BoardDeck),
                                        ItemPrize::PreviewIndex(Type::BoardTrucks),
                                        ItemPrize::PreviewIndex(Type::BoardGraphic), -1);
        } else if (id == "CostumePart") {
            ItemPreviewImage::ShowItem(picture, "Head", ItemPrize::PreviewIndex(Type::CostumeHead));
        }
    }
    tabTween_ = TAB_TWEEN_SECONDS;
}

void PrizeWheelScreen::OnPrizeWheelSpun()
{
    if (state != State::Prespin || activeWheel < 0)
        return;
    // Either direction is equally likely, at 70 to 100 percent of maxSpeed. The charge follows
    // when the wheel reports the spin as begun.
    const float direction = engine::Random::Value() < 0.5f ? -1.0f : 1.0f;
    wheels[static_cast<size_t>(activeWheel)].Launch(direction * PrizeWheel::maxSpeed * engine::Random::Range(0.7f, 1.0f),
                                                    engine::Random::Value());
}

void PrizeWheelScreen::OnSpinBegun(int w)
{
    PrizeWheel& wheel = wheels[static_cast<size_t>(w)];
    PrizeWheelSpin record;
    record.wheel = WheelKind(w);
    record.price = PrizeWheelSpin::PriceOf(record.wheel);
    // The record holds where the wheel will stop before it gets there, which lets a later start of
    // the game show the same result. A negative segment leaves restingSegment empty.
    record.restingAngle = wheel.restingAngle.value_or(wheel.wheelAngle);
    const int resting = wheel.SegmentAt(record.restingAngle);
    if (resting >= 0)
        record.restingSegment = wheel.prizes[static_cast<size_t>(resting)];
    record.seed = engine::Random::Range(1, 0x7fffffff);
    // Begin decides whether the spin goes ahead; on failure the state is still Prespin and spin is
    // still empty, so the player can try again or go back.
    if (!record.Begin()) {
        // Not charged (coins gone, or the record cannot be kept): no spin.
        wheel.spinLaunched = false;
        wheel.spinSpeed = 0.0f;
        wheel.restingAngle.reset();
        return;
    }
    // From here Back and SelectWheel refuse until OnResult clears the record.
    spin = record;
    EnableInteraction(false);
    UICoins::onChange.Invoke();
    UpdateSpinAvaliability();
    ChangeState(State::Spinning);
    if (ScreenServices::current)
        ScreenServices::current->PlaySound("CoinsSpent");
    SessionTally::Add("wheel-spins");
    PrizeWheelEnhancementManager* e = enhancement(w);
    Analytics::WheelSpin(WHEEL_NAMES[w], e ? e->stepIndex : 0);
}

void PrizeWheelScreen::OnResult(int w, const std::string& prizeId)
{
    if (!spin)
        return;
    lastPrizeId = prizeId;
    // An empty outcome means that no prize came of the record, and the spin is tallied as
    // refunded.
    lastOutcome = spin->Complete(prizeId);
    spin.reset();
    UICoins::onChange.Invoke();
    UpdateSpinAvaliability();
    if (!lastOutcome)
        SessionTally::Add("wheel-spins.refunded");
    // Dropped before the rebuild below, so glow_ does not keep pointing at a segment that the
    // rebuild may replace.
    SetGlow(nullptr);
    // The wheel goes back to its own segments for the next spin.
    if (PrizeWheelEnhancementManager* e = enhancement(w)) {
        e->Reset();
        UpdateSegments(w, true);
    }
    ShowOutcome();
}

void PrizeWheelScreen::ShowOutcome()
{
    EnableInteraction(true); // the popup's buttons
    // Serves a finished spin and a resumed one alike. Without an outcome the popup shows "-" and
    // no Equip; without a popup the round closes at once as if nothing were equipped.
    if (prizeDisplay) {
        if (lastOutcome)
            prizeDisplay->Fill(lastOutcome->caption, lastOutcome->prizes);
        else
            prizeDisplay->Fill("-");
        if (engine::GameObject* equip = Child(prizeDisplay->transform(), "Equip"))
            equip->SetActive(lastOutcome.has_value());
        prizeDisplay->Show([this](int result) { OnPopupClosed(result); });
    } else {
        OnPopupClosed(0);
    }
}

void PrizeWheelScreen::OnPopupClosed(int result)
{
    // The reset needs the index, so it precedes clearing activeWheel; ChangeState after that shows
    // both wheels.
    if (activeWheel >= 0)
        wheels[static_cast<size_t>(activeWheel)].Reset();
    activeWheel = -1;
    EnableInteraction(true);
    ChangeState(State::Normal);
    if (result > 0 && lastOutcome) {
        if (lastOutcome->onEquip)
            lastOutcome->onEquip();
        GameData::Save();
        const std::string id = lastPrizeId;
        auto equipExit = onEquipExit;
        // Back runs whatever onExit holds, so equipping swaps in a function that prefers equipExit
        // with the prize id and falls back to the former exit. It owns copies, so it does not
        // depend on this screen's members.
        onExit = [equipExit, id, exit = onExit] {
            if (equipExit)
                equipExit(id);
            else if (exit)
                exit();
        };
        Back();
    }
}

void PrizeWheelScreen::Back()
{
    if (spin)
        return; // a spin under way ends on the wheel
    if (ScreenServices::current)
        ScreenServices::current->PlaySound("UI_Button_Back");
    // A copy is called, because the callback may lead to Show, which would replace onExit while it
    // is still running.
    auto exit = onExit;
    activeWheel = -1;
    ChangeState(State::Normal);
    if (exit)
        exit();
    else if (ScreenManagerMain::instance)
        // Reached by the front end's opening path (from the game over): back to the front page.
        ScreenManagerMain::instance->Open(ScreenManagerMain::Screen::Home, 1);
}

void PrizeWheelScreen::OpenDailyChest()
{
    RewardChest& chest = RewardChestManager::instance().dailyChest;
    if (state != State::Normal || !chest.isReady() || !GameData::IsLoaded())
        return;
    RewardChest::Contents given;
    if (!chest.Consume(&given))
        return;
    SessionTally::Add("chests-opened");
    UICoins::onChange.Invoke();
    UpdateSpinAvaliability();
    if (ScreenServices::current)
        ScreenServices::current->PlaySound("CoinPickup");
    if (!prizeDisplay)
        return;
    // 50 coins and 1 key read "+50 coins, +1 key"; with no keys that part is left out.
    std::string caption = "+" + std::to_string(given.coins) + " coins";
    if (given.keys > 0)
        caption += ", +" + std::to_string(given.keys) + (given.keys == 1 ? " key" : " keys");
    prizeDisplay->Fill(caption);
    prizeDisplay->FillAmounts(given.coins, given.keys);
    if (engine::GameObject* equip = Child(prizeDisplay->transform(), "Equip"))
        equip->SetActive(false);
    // The chest's contents are already given, so closing the popup needs no action and does not go
    // through OnPopupClosed.
    prizeDisplay->Show([](int) {});
}

void PrizeWheelScreen::ApplyRotation(int w)
{
    // The wheel keeps degrees, converted here to radians. The arm is turned by its difference from
    // its place: armRotation 95 with armAngle 90 tilts it by 5 degrees, and equal values leave it
    // unturned.
    const PrizeWheel& wheel = wheels[static_cast<size_t>(w)];
    if (wheelDisc_[w])
        wheelDisc_[w]->SetLocalRotation(glm::angleAxis(glm::radians(wheel.wheelAngle), glm::vec3(0, 0, 1)));
    // The arm stands at its place; it kicks against the spin as the rods pass.
    if (arms_[w])
        arms_[w]->SetLocalRotation(
            glm::angleAxis(glm::radians(wheel.armRotation - wheel.armAngle), glm::vec3(0, 0, 1)));
}

void PrizeWheelScreen::PlayTick(int w, float pitch)
{
    SessionTally::Add("wheel-ticks");
    ZindleHaptic::Short();
    auto& sources = tickSources_[w];
    // A wheel with no root in the scene has no sources, and the modulo below needs at least one.
    if (sources.empty())
        return;
    // Sources take turns; with four of them the order is 0, 1, 2, 3, 0.
    engine::AudioSource* source = sources[tickSource_[w] % sources.size()];
    tickSource_[w] = (tickSource_[w] + 1) % sources.size();
    source->SetPitch(pitch);
    source->Play();
}

void PrizeWheelScreen::HandleDrag(int w)
{
    PrizeWheel& wheel = wheels[static_cast<size_t>(w)];
    if (!wheelDisc_[w] || state != State::Prespin)
        return;
    if (engine::Input::GetMouseButton(0)) {
        auto* rect = wheelDisc_[w]->gameObject()->GetComponent<engine::RectTransform>();
        if (!rect)
            return;
        const auto c = rect->GetWorldCorners();
        // Corners 0 and 2 are opposite. With (100, 100) and (300, 300) the centre is (200, 200)
        // and the radius 100; a press at (260, 270) gives 3600 + 4900 = 8500, under 10000, and
        // grabs the wheel.
        const glm::vec2 centre{(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f};
        const glm::vec2 d = engine::Input::mousePosition() - centre;
        const float radius = std::fabs(c[2].x - c[0].x) * 0.5f;
        // Tested until the wheel is held, so a drag may then wander off the disc without losing
        // it.
        if (!wheel.dragging && glm::dot(d, d) > radius * radius)
            return; // a press off the wheel does not grab it
        wheel.Drag(glm::degrees(std::atan2(d.y, d.x)));
    } else if (wheel.dragging) {
        wheel.Release(engine::Random::Value());
    }
}

void PrizeWheelScreen::Update()
{
    if (activeWheel >= 0) {
        HandleDrag(activeWheel);
        wheels[static_cast<size_t>(activeWheel)].Update(engine::Time::DeltaTime());
        // Asked again because Update can deliver the result, and without a popup OnPopupClosed
        // then sets activeWheel to -1 during the call.
        if (activeWheel >= 0)
            ApplyRotation(activeWheel);
    }
    if (tabTween_ > 0.0f) {
        // The tab pops in: a little larger, easing back to its size.
        tabTween_ = std::max(0.0f, tabTween_ - engine::Time::UnscaledDeltaTime());
        // The scale starts near 1.15 and is 1.075 halfway, 0.1 seconds in; at zero it is exactly
        // 1.
        if (engine::Transform* tab = transform()->Find("Spinning/PrizePreviewTab"))
            tab->SetLocalScale(glm::vec3(1.0f + 0.15f * tabTween_ / TAB_TWEEN_SECONDS));
    }
    if (state == State::Normal) {
        const RewardChest& chest = RewardChestManager::instance().dailyChest;
        SetText(transform(), "Normal/DailyChest/Text",
                chest.isReady() ? Translation::Get("chest.open") : chest.GetStringTimeToUnlock());
    }
    // While the popup is open the pad's back button is left alone here, so it cannot leave the
    // screen beneath it.
    const bool popupOpen = prizeDisplay && prizeDisplay->gameObject()->activeSelf();
    if (!spin && !popupOpen && Gamepad::GetButtonDown(Gamepad::BACK))
        Back();
}

} // namespace korvan
