/*
 * Collects banners, puts up to three of them into slots and plays their entry. AddBanner ties an
 * id to its node and click handler; once the game's banners are added, FillComplete takes in the
 * server's, rebuilds the groups and lets Evaluate pick. A banner is shown by moving its node from
 * its home to a slot, so the slots' children are the record of what is chosen. The entry runs from
 * FillComplete, or later from OnEnable or SetActive if the object was hidden.
 */
#include "screens/BannerSystem.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <random>

#include "core/SessionTally.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "engine/animation/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "online/CloudSettings.h"
#include "screens/ScreenServices.h"
#include "ui/ImageColourCycle.h"
#include "ui/SdfImage.h"

namespace korvan {

namespace {
const bool BannerSystemRegistered = (engine::ComponentRegistry::Register<BannerSystem>("BannerSystem"), true);

// The cast to unsigned char is needed because std::tolower is undefined for most negative values.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

// Only the order and the position carry over. The Banner pointers belong to the instance that
// filled the group, so SetupGroup must replace them before Evaluate reads them.
BannerSystem::BannerGroup BannerSystem::earnBannerGroup;
BannerSystem::BannerGroup BannerSystem::spendBannerGroup;
BannerSystem::BannerGroup BannerSystem::promoBannerGroup;

// ---- one banner ----

bool BannerSystem::Banner::eligible() const
{
    // The remote switch comes first and defaults to on: the id DailyGift reads
    // gameover-banner-dailygift, and when that is false the banner's own test is not run.
    if (!CloudSettings::GetBoolean("gameover-banner-" + Lower(ID), true))
        return false;
    return !eligibilityCheck || eligibilityCheck();
}

bool BannerSystem::Banner::active() const
{
    return root && root->transform()->parent() != home;
}

// nullopt hides a face, while an empty string shows it with the text it already has. With nullopt
// for both, neither face shows and the button takes no input.
void BannerSystem::Banner::SetFillState(const std::optional<std::string>& appear, const std::optional<std::string>& consume)
{
    if (onAppear)
        onAppear->SetActive(appear.has_value());
    if (appear && !appear->empty() && onAppearTxt)
        onAppearTxt->SetText(*appear);
    if (onConsume)
        onConsume->SetActive(consume.has_value());
    if (consume && !consume->empty() && onConsumeTxt)
        onConsumeTxt->SetText(*consume);
    if (button)
        button->SetInteractable(appear.has_value());
}

// Leaves both texts as they are; SetFillState is the one that changes them.
void BannerSystem::Banner::SetVisibleState(bool showOnAppear)
{
    if (onAppear)
        onAppear->SetActive(showOnAppear);
    if (onConsume)
        onConsume->SetActive(!showOnAppear);
    if (button)
        button->SetInteractable(showOnAppear);
}

void BannerSystem::Banner::Flash()
{
    // The trigger follows the reactivation, so the entry plays on an object just switched on
    // again. A banner outside the slots is left alone.
    if (active() && root) {
        root->SetActive(false);
        root->SetActive(true);
        PlayAppear();
    }
}

void BannerSystem::Banner::PlayAppear()
{
    if (auto* animator = root ? root->GetComponent<engine::Animator>() : nullptr)
        animator->SetTrigger("Appear");
}

void BannerSystem::Banner::SetBannerColor(const engine::Color& colour)
{
    if (auto* image = root ? root->GetComponent<engine::Image>() : nullptr)
        image->SetColor(colour);
}

namespace {
// This is the "Button" child inside the offer, a different object from the banner's button field,
// which sits on the banner's root.
engine::Transform* OfferButton(const BannerSystem::Banner& banner)
{
    return banner.onAppear ? banner.onAppear->transform()->Find("Button") : nullptr;
}
} // namespace

void BannerSystem::Banner::SetButtonImage(const UISprite& sprite)
{
    engine::Transform* button = OfferButton(*this);
    if (auto* image = button ? button->gameObject()->GetComponent<engine::Image>() : nullptr)
        sprite.ApplyTo(*image);
}

void BannerSystem::Banner::SetButtonIcon(const UISprite& sprite, const engine::Color& colour)
{
    engine::Transform* button = OfferButton(*this);
    if (!button)
        return;
    if (engine::Transform* icon = button->Find("Image")) {
        if (auto* sdf = icon->gameObject()->GetComponent<SdfImage>()) {
            sprite.ApplyTo(*sdf);
            sdf->SetEnabled(true);
            icon->gameObject()->SetActive(true);
        }
        // A cycling colour comes to rest on the one asked for.
        if (auto* cycle = icon->gameObject()->GetComponent<ImageColourCycle>()) {
            cycle->colorStart = colour;
            cycle->colorEnd = colour;
        }
    }
    // The tint does not depend on the icon: a button without an "Image" child is coloured too.
    if (auto* image = button->gameObject()->GetComponent<engine::Image>())
        image->SetColor(colour);
}

void BannerSystem::Banner::SetActive(bool on)
{
    if (root)
        root->SetActive(on);
}

void BannerSystem::Banner::OnClick()
{
    // Counted before the handler runs, so a press counts even when the banner has no handler.
    SessionTally::Add("gameover-banners-pressed." + Lower(ID));
    if (onClick)
        onClick();
    // The button's face goes back to rest.
    if (auto* animator = button ? button->gameObject()->GetComponent<engine::Animator>() : nullptr)
        animator->SetTrigger("Normal");
}

// ---- the system ----

void BannerSystem::Awake()
{
    Setup();
}

void BannerSystem::Setup()
{
    // Both Awake and AddBanner come here, so banners can be added before Awake has run; the flag
    // makes later calls do nothing.
    if (setup)
        return;
    // Slots go by position, so they must stay the first three children, while the two roots are
    // found by name.
    for (int i = 0; i < NUM_BANNER_SLOTS; ++i)
        bannerSlots[static_cast<size_t>(i)] = transform()->GetChild(static_cast<size_t>(i));
    bannerRoot = transform()->Find("Banners");
    templateRoot = transform()->Find("Templates");
    setup = true;
}

BannerSystem::Banner* BannerSystem::Find(const std::string& id) const
{
    // When an id was added twice the first match wins, with earn before spend before promo.
    for (const auto* list : {&earn, &spend, &promo})
        for (const auto& banner : *list)
            if (banner->ID == id)
                return banner.get();
    return nullptr;
}

BannerSystem::Banner* BannerSystem::AddBanner(BannerType type, const std::string& id, std::function<void()> onClick,
                                              std::function<bool()> isEligible)
{
    Setup();
    auto banner = std::make_shared<Banner>();
    banner->ID = id;
    banner->home = bannerRoot;
    engine::Transform* node = bannerRoot ? bannerRoot->Find(id) : nullptr;
    if (node) {
        banner->root = node->gameObject();
        banner->button = node->gameObject()->GetComponent<engine::Button>();
        if (engine::Transform* appear = node->Find("OnAppear")) {
            banner->onAppear = appear->gameObject();
            if (engine::Transform* t = appear->Find("Text"))
                banner->onAppearTxt = t->gameObject()->GetComponent<engine::Text>();
        }
        if (engine::Transform* consume = node->Find("OnConsume")) {
            banner->onConsume = consume->gameObject();
            if (engine::Transform* t = consume->Find("Text"))
                banner->onConsumeTxt = t->gameObject()->GetComponent<engine::Text>();
        }
    }
    banner->onClick = std::move(onClick);
    banner->eligibilityCheck = std::move(isEligible);
    if (banner->button) {
        // The listener can hold a bare pointer because the shared_ptr in the list keeps the Banner
        // at one address, even when the vector grows.
        Banner* raw = banner.get();
        banner->button->onClick().AddListener([raw] { raw->OnClick(); });
    }
    auto& list = type == BannerType::Earn ? earn : type == BannerType::Spend ? spend : promo;
    list.push_back(banner);
    return banner.get();
}

void BannerSystem::Shuffle(BannerGroup& group)
{
    const int count = static_cast<int>(group.indices.size());
    // One or two banners keep their order, so a pair simply alternates.
    if (count < 3)
        return;
    std::mt19937 rng(std::random_device{}());
    std::uniform_int_distribution<int> pick(0, count - 1);
    for (int i = 0; i < count; ++i)
        std::swap(group.indices[static_cast<size_t>(i)], group.indices[static_cast<size_t>(pick(rng))]);
}

// indices holds positions in the list, not ids, so the rotation keeps its meaning between game
// overs only while the banners are added in the same order. A changed count rebuilds and shuffles
// it.
void BannerSystem::SetupGroup(BannerGroup& group, const std::vector<std::shared_ptr<Banner>>& list)
{
    group.banners.clear();
    for (const auto& banner : list)
        group.banners.push_back(banner.get());
    const int count = static_cast<int>(group.banners.size());
    if (static_cast<int>(group.indices.size()) != count) {
        group.indices.resize(static_cast<size_t>(count));
        std::iota(group.indices.begin(), group.indices.end(), 0);
        Shuffle(group);
    }
    // A group that shrank starts again from its first banner.
    if (group.lastBannerIndex >= count)
        group.lastBannerIndex = 0;
}

// Walks the group from where the last call stopped, until the slots are used up, the requested
// number is reached or the walk is back at its start. requested counts down to 0, so -1 never hits
// it and means as many as fit. With 4 banners, lastBannerIndex 3 and requested 1, an eligible
// banner at 3 is taken, the index wraps to 0, the group is reshuffled and the walk ends; the next
// call starts at 0.
void BannerSystem::Evaluate(BannerGroup& group, int& tally, int requested)
{
    const int count = static_cast<int>(group.banners.size());
    if (count == 0)
        return;
    const int start = group.lastBannerIndex;
    int position = start;
    while (tally < NUM_BANNER_SLOTS) {
        Banner* banner = group.banners[static_cast<size_t>(group.indices[static_cast<size_t>(position)])];
        if (banner->eligible()) {
            AddToSlot(*banner);
            ++tally;
            --requested;
        }
        // Moves on past an ineligible banner too, so that one waits for a later turn.
        group.lastBannerIndex = (group.lastBannerIndex + 1) % count;
        if (group.lastBannerIndex == 0)
            Shuffle(group);
        if (requested == 0 || group.lastBannerIndex == start)
            break;
        position = group.lastBannerIndex;
    }
}

void BannerSystem::AddToSlot(Banner& banner)
{
    if (!banner.root)
        return;
    // The first empty slot takes the banner; with none empty nothing happens.
    for (engine::Transform* slot : bannerSlots) {
        if (!slot || slot->childCount() > 0)
            continue;
        banner.root->transform()->SetParent(slot, false);
        banner.root->SetActive(true);
        // Called once the banner is in its slot and switched on, so the callback can already work
        // with it there.
        if (onBannerAdded)
            onBannerAdded(banner.ID);
        return;
    }
}

std::map<std::string, BannerSystem::TemplateHandler>& BannerSystem::templateHandlers()
{
    // A local static is built on first use, so static initialisers in other sources can register
    // handlers whatever their order.
    static std::map<std::string, TemplateHandler> handlers;
    return handlers;
}

bool BannerSystem::AddTemplateHandler(const std::string& key, TemplateHandler handler)
{
    // emplace keeps the first handler for a key and reports false for a second.
    return templateHandlers().emplace(key, std::move(handler)).second;
}

void BannerSystem::AddAllBannersFromCloud()
{
    if (!templateRoot || !bannerRoot || templateHandlers().empty())
        return;
    for (const auto& [id, banner] : ZindleMessages::GetBanners()) {
        auto handler = templateHandlers().find(banner.templateName);
        engine::Transform* node = templateRoot->Find(banner.templateName);
        // A server id names a node of ours: a plain name only.
        if (handler == templateHandlers().end() || !node || id.empty() || id.size() > 64 ||
            id.find('/') != std::string::npos || bannerRoot->Find(id))
            continue;
        engine::GameObject* copy = engine::Instantiate(node->gameObject(), bannerRoot);
        // The copy must be under "Banners" with its name set before the handler runs, since
        // AddBanner finds the node there by id. It stays hidden until AddToSlot switches it on.
        copy->SetName(id);
        copy->SetActive(false);
        handler->second(banner, *this);
    }
}

void BannerSystem::FillComplete(std::function<void(const std::string&)> onAdded)
{
    // Server banners come first because their handlers add to the lists that SetupGroup copies.
    AddAllBannersFromCloud();
    onBannerAdded = std::move(onAdded);
    SetupGroup(earnBannerGroup, earn);
    SetupGroup(spendBannerGroup, spend);
    SetupGroup(promoBannerGroup, promo);
    // The groups share one tally: if earn places a banner and spend has none eligible, it is 1
    // when the promotions start, which leaves them two slots.
    int tally = 0;
    Evaluate(earnBannerGroup, tally, 1);
    Evaluate(spendBannerGroup, tally, 1);
    Evaluate(promoBannerGroup, tally, -1);
    filled = true;
    // While the object is hidden the entry is left to OnEnable or SetActive, which test filled.
    if (gameObject()->activeInHierarchy())
        EntryAnimation();
    onBannerAdded = nullptr;
}

void BannerSystem::EntryAnimation()
{
    // Showing the system can ask for the entry twice, from OnEnable and from SetActive; a call
    // that finds the task running changes nothing.
    if (entryTask_.IsRunning())
        return;
    entryAnimationComplete = false;
    entryTask_ = StartTask(EntryAnimationTask());
}

engine::Task BannerSystem::EntryAnimationTask()
{
    // Every filled slot's banner is hidden, an empty slot stays hidden...
    for (engine::Transform* slot : bannerSlots) {
        if (!slot)
            continue;
        const bool held = slot->childCount() == 1;
        slot->gameObject()->SetActive(held);
        if (held)
            slot->GetChild(0)->gameObject()->SetActive(false);
    }
    // ...then the banners come in one by one.
    for (engine::Transform* slot : bannerSlots) {
        // A slot can lose its banner during the waits, for example through RemoveBanner, so the
        // child count is tested again.
        if (!slot || !slot->gameObject()->activeSelf() || slot->childCount() == 0)
            continue;
        engine::GameObject* shown = slot->GetChild(0)->gameObject();
        if (ScreenServices::current)
            ScreenServices::current->PlaySound("UI_WooshIn");
        shown->SetActive(true);
        // The lookup works because AddBanner found the node by the banner's id.
        if (Banner* banner = Find(shown->name()))
            banner->PlayAppear();
        SessionTally::Add("gameover-banners." + Lower(shown->name()));
        // The wait follows the last banner too: at 0.15, three banners appear at about 0, 0.15 and
        // 0.30 seconds, and the entry counts as complete at about 0.45.
        co_await engine::WaitSeconds(bannerSequenceDelay);
    }
    entryAnimationComplete = true;
}

std::vector<engine::Button*> BannerSystem::GetValidButtons(const std::vector<engine::Button*>& buttons)
{
    std::vector<engine::Button*> valid;
    for (engine::Button* button : buttons)
        if (button && button->gameObject()->activeSelf())
            valid.push_back(button);
    return valid;
}

void BannerSystem::RefreshControllerNavigation(const std::vector<engine::Button*>& topButtonsAll,
                                               const std::vector<engine::Button*>& bottomButtonsAll)
{
    const std::vector<engine::Button*> top = GetValidButtons(topButtonsAll);
    const std::vector<engine::Button*> bottom = GetValidButtons(bottomButtonsAll);
    size_t filled = 0;
    while (filled < bannerSlots.size() && bannerSlots[filled] && bannerSlots[filled]->childCount() > 0)
        ++filled;
    // With the first slot empty, both rows keep the links they had.
    if (filled == 0)
        return;
    std::vector<engine::Button*> kept;
    std::vector<engine::Navigation> navigation;
    for (size_t j = 0; j < filled; ++j) {
        std::vector<engine::Button*> found =
            bannerSlots[j]->GetChild(0)->gameObject()->GetComponentsInChildren<engine::Button>(true);
        // A banner whose first button takes no input, as after SetFillState without appear, is
        // left out of the chain.
        if (found.empty() || !found[0]->interactable())
            continue;
        // Starts from the button's present navigation, so links not set below are kept.
        engine::Navigation n = found[0]->navigation();
        n.mode = engine::Navigation::Mode::Explicit;
        kept.push_back(found[0]);
        navigation.push_back(n);
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        // size / 2 picks the middle: index 1 of 2 or 3 buttons, index 2 of 4. With no top row the
        // first banner keeps its old up link.
        if (i == 0 && !top.empty())
            navigation[i].selectOnUp = top[top.size() / 2];
        if (i + 1 < kept.size()) {
            navigation[i].selectOnDown = kept[i + 1];
            navigation[i + 1].selectOnUp = kept[i];
        } else {
            navigation[i].selectOnDown = bottom.empty() ? nullptr : bottom[bottom.size() / 2];
        }
    }
    // Written back only now, because each step above also sets the up link of the next entry.
    for (size_t i = 0; i < kept.size(); ++i)
        kept[i]->SetNavigation(navigation[i]);
    for (engine::Button* button : top) {
        if (!button->interactable())
            continue;
        engine::Navigation n = button->navigation();
        // With no banner in the chain the link is cleared, so it cannot lead to one left out.
        n.selectOnDown = kept.empty() ? nullptr : kept.front();
        button->SetNavigation(n);
    }
    for (engine::Button* button : bottom) {
        if (!button->interactable())
            continue;
        engine::Navigation n = button->navigation();
        n.selectOnUp = kept.empty() ? nullptr : kept.back();
        button->SetNavigation(n);
    }
}

void BannerSystem::SetActive(bool on)
{
    gameObject()->SetActive(on);
    if (on && filled && !entryAnimationComplete && gameObject()->activeInHierarchy())
        EntryAnimation();
}

void BannerSystem::OnEnable()
{
    // Shown with its screen after filling (or after an entry was cut short).
    if (filled && !entryAnimationComplete)
        EntryAnimation();
}

void BannerSystem::RemoveBanner(Banner& banner)
{
    if (!banner.root)
        return;
    // Back at its home the banner no longer counts as active, and its slot is free for AddToSlot.
    // It stays in its list, so a later fill can choose it again.
    banner.root->SetActive(false);
    banner.root->transform()->SetParent(bannerRoot, false);
}

std::vector<std::string> BannerSystem::SlotIds() const
{
    // Empty slots are passed over, so an index in the result is not a slot number.
    std::vector<std::string> ids;
    for (engine::Transform* slot : bannerSlots)
        if (slot && slot->childCount() > 0)
            ids.push_back(slot->GetChild(0)->gameObject()->name());
    return ids;
}

} // namespace korvan
