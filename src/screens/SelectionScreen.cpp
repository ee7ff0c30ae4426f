/*
 * Holds one carousel per part as a list of item indices plus a current position, and drives
 * labels, markers, the 3D rack and purchases from it. Initialize must run first, since the other
 * methods index into controls without bounds checks. Buttons and drags end in TryCycle, whose
 * callback runs UpdateState; the rack is not pushed positions while dragging but reads them back
 * through callbacks. Enabled re-sorts the sets, selects what is equipped and listens for store
 * updates until OnDisable. Both payment routes, coins and store, finish in Buy, which grants,
 * equips, saves and reorders.
 */
#include "screens/SelectionScreen.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/base/Random.h"
#include "core/GameData.h"
#include "core/Global.h"
#include "core/SessionTally.h"
#include "engine/scene/Task.h"
#include "engine/ui/RawImage.h"
#include "engine/scene/Object.h"
#include "shop/ItemPreviewRack.h"
#include "shop/ItemPreviewSystem.h"
#include "ui/DragInputZone.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "online/Analytics.h"
#include "screens/PackScreen.h"
#include "screens/ScreenParts.h"
#include "ui/DragInputZone.h"
#include "ui/ScreenManagerMain.h"
#include "ui/Translation.h"

namespace korvan {

namespace {
std::mt19937& Rng()
{
    // Created on the first call and kept for the life of the process, so every picker draws from
    // one continuing sequence instead of restarting it.
    static std::mt19937 rng = engine::Random::Stream("selection");
    return rng;
}

// The rack picture's pixels for its place on the screen (half as many
// again for sharpness, at most 1024 a side).
glm::ivec2 RackPixels(engine::RawImage& picture)
{
    // The fallback size serves a picture with no rect, or one whose sides are not yet both above
    // one unit; it keeps the division below away from zero.
    glm::vec2 size(344.0f, 352.0f);
    if (auto* r = picture.rectTransform(); r && r->rect().width > 1.0f && r->rect().height > 1.0f)
        size = {r->rect().width, r->rect().height};
    // The longer side decides the scale. A place of 512 by 256 takes the full 1.5 and gives 768 by
    // 384, while 2048 by 1024 is limited to 0.5 and gives 1024 by 512. The conversion to integers
    // drops fractions.
    const float scale = std::min(1.5f, 1024.0f / std::max(size.x, size.y));
    return glm::ivec2(size * scale);
}
} // namespace

// ---------------------------------------------------------------- carousel

void SelectionScreen::SelectionPart::SelectItem(int32_t target)
{
    // A target that is not in the set falls back to position 0: with {4, 7, 9}, 7 gives index 1
    // and 5 gives index 0. An empty set also gets 0, which currentItem turns into -1. The callback
    // runs even when the index stays the same, unlike in TryCycle.
    auto found = std::find(set.begin(), set.end(), target);
    index = found == set.end() ? 0 : static_cast<int32_t>(found - set.begin());
    if (onIndexUpdate)
        onIndexUpdate();
}

bool SelectionScreen::SelectionPart::TryCycle(int direction)
{
    // Without this return the upper bound below would be -1, under the lower bound of 0, which
    // std::clamp does not allow.
    if (set.empty())
        return false;
    // The row stops at its ends and does not wrap: at index 2 of three items, a step of +1 clamps
    // back to 2 and the method returns false without a refresh.
    const int32_t next = std::clamp<int32_t>(index + direction, 0, static_cast<int32_t>(set.size()) - 1);
    if (next == index)
        return false;
    // Stored before the callback, because the refresh it starts reads the current item through
    // this index.
    index = next;
    if (onIndexUpdate)
        onIndexUpdate();
    return true;
}

float SelectionScreen::SelectionPart::progression() const
{
    // Index 3 with a zone reporting 0.25 gives 3.25, so the rack can place its row between two
    // items. A part without a zone sits on whole positions.
    return static_cast<float>(index) + (input ? input->progression() : 0.0f);
}

int32_t SelectionScreen::SelectionPart::GetItem(int32_t position) const
{
    // The rack may ask for positions beyond either end of the set; -1 marks those as empty, and
    // the availability callback in MakeRack tests for it.
    return position >= 0 && position < static_cast<int32_t>(set.size()) ? set[static_cast<size_t>(position)] : -1;
}

void SelectionScreen::SelectionPart::SetActive(bool on)
{
    ScreenParts::SetActive(root, on);
}

// ---------------------------------------------------------------- set-up

void SelectionScreen::Initialize(const std::vector<std::string>& partNames,
                                 const std::vector<std::vector<int32_t>>& partSets)
{
    transactionStatus = ScreenParts::Object(transform(), "PurchaseFeedback");
    transactionStatusText = ScreenParts::Find<engine::Text>(transform(), "PurchaseFeedback/Text");
    previewImage = ScreenParts::Find<engine::RawImage>(transform(), "Preview/Render");
    engine::Transform* row = transform()->Find("Selection/Controls");
    controls.clear();
    for (size_t i = 0; i < partNames.size(); ++i) {
        SelectionPart part;
        // A name without a matching set still gets a carousel, only an empty one, so positions in
        // controls keep matching partNames. The same holds when the scene has no child for it: the
        // widget pointers just stay null.
        part.set = i < partSets.size() ? partSets[i] : std::vector<int32_t>{};
        part.onIndexUpdate = [this] { UpdateState(); };
        engine::Transform* child = row ? row->GetChild(i) : nullptr;
        if (child) {
            part.root = child->gameObject();
            part.label = ScreenParts::Find<engine::Text>(child, "Label");
            part.locked = ScreenParts::Object(child, "Locked");
            part.fresh = ScreenParts::Object(child, "New");
            // The handlers capture the part's number and not its address: this local is moved into
            // controls below, and the vector may move its elements again as it grows.
            const int p = static_cast<int>(i);
            ScreenParts::Wire(child, "Prev", [this, p] { controls[static_cast<size_t>(p)].TryCycle(-1); });
            ScreenParts::Wire(child, "Next", [this, p] { controls[static_cast<size_t>(p)].TryCycle(1); });
            // A drag along the row steps through the set; a tap on its
            // outer thirds steps once, on its middle focuses the part.
            if (auto* zone = child->gameObject()->GetComponent<DragInputZone>()) {
                part.input = zone;
                zone->onDirectionIncrement = [this, p](int direction) {
                    return controls[static_cast<size_t>(p)].TryCycle(direction);
                };
                zone->onShiftClick = [this, p](int direction) { controls[static_cast<size_t>(p)].TryCycle(direction); };
                zone->onFocusClick = [this, p] { FocusOn(p); };
            }
        }
        controls.push_back(std::move(part));
    }
    // Comes after the loop because the rack's callbacks and its starting positions index into the
    // filled controls.
    MakeRack(partNames);
}

void SelectionScreen::MakeRack(const std::vector<std::string>& partNames)
{
    auto* picture = ScreenParts::Find<engine::RawImage>(transform(), "Selection/Rack");
    if (!picture)
        return;
    if (!ItemPreviewSystem::CanDraw() || !ItemPreviewSystem::Ensure()) {
        // Nothing draws the rows: no empty picture over the carousels.
        picture->gameObject()->SetActive(false);
        return;
    }
    // Each picker's rack stands apart beside the preview place.
    static int racks = 0;
    // The counter only goes up, so the first rack stands 100 units along x from the preview place,
    // the second 200, and a picker created later never reuses a spot.
    const glm::vec3 place = ItemPreviewSystem::PLACE + glm::vec3(100.0f * static_cast<float>(++racks), 0.0f, 0.0f);
    rackPicture_ = picture;
    selectionRack = ItemPreviewRack::Create(gameObject()->name() + "Rack", place, static_cast<int>(partNames.size()),
                                            RackPixels(*picture));
    // The rack keeps no copy of the sets here; it is given functions that ask for the drag
    // position, the item at a position and whether that item is owned. They capture this screen,
    // which is why OnDestroy has to detach the rack.
    selectionRack->Initialize([this](int p) { return controls[static_cast<size_t>(p)].progression(); },
                              [this](int p, int32_t k) { return controls[static_cast<size_t>(p)].GetItem(k); },
                              [this](int p, int32_t k) {
                                  const int32_t item = controls[static_cast<size_t>(p)].GetItem(k);
                                  return item >= 0 && IsAvaliable(item, p);
                              },
                              partNames);
    // Puts each row directly on its selected item, so the first picture already matches the
    // carousels.
    for (size_t p = 0; p < controls.size(); ++p)
        selectionRack->SetFramePosition(static_cast<int>(p), controls[p].index);
    picture->SetLiveTexture(selectionRack->texture);
    // It draws while the screen shows.
    selectionRack->gameObject()->SetActive(gameObject()->activeInHierarchy());
}

void SelectionScreen::LateUpdate()
{
    if (!selectionRack || !rackPicture_)
        return;
    const glm::ivec2 want = RackPixels(*rackPicture_);
    // Compared on every frame, but Fit is called only when the wanted pixel size really differs
    // from the texture's.
    if (want.x != selectionRack->texture->width() || want.y != selectionRack->texture->height())
        selectionRack->Fit(want);
}

void SelectionScreen::SetPartActive(int part, bool on)
{
    controls[static_cast<size_t>(part)].SetActive(on);
    if (selectionRack)
        selectionRack->SetFrameActive(part, on);
}

void SelectionScreen::OnDestroy()
{
    // The rack asks this screen for its rows until it goes: it stops now.
    if (selectionRack) {
        // Detach has to come before Destroy, so that the callbacks into this screen are dropped
        // first. Clearing the pointer afterwards makes the null checks in the other methods skip
        // the rack.
        selectionRack->Detach();
        engine::Object::Destroy(selectionRack->gameObject());
    }
    selectionRack = nullptr;
}

void SelectionScreen::Update()
{
    for (SelectionPart& part : controls) {
        if (!part.input || !part.label)
            continue;
        // The name follows the pointer (the offset moves against it) and
        // jumps to the other side when the row steps.
        auto* rect = part.label->gameObject()->GetComponent<engine::RectTransform>();
        if (rect) {
            // Only the coordinate along the zone's drag axis is replaced; the other keeps its
            // layout value. A zone value of 12 puts the label at -12, one of 0.4 puts it at 0, and
            // an unchanged offset writes nothing.
            glm::vec2 at = rect->anchoredPosition();
            // (At rest once under half a pixel, so a settled row stops moving.)
            const float offset = std::fabs(part.input->value) < 0.5f ? 0.0f : -part.input->value;
            if (at[part.input->axis()] != offset) {
                at[part.input->axis()] = offset;
                rect->SetAnchoredPosition(at);
            }
        }
    }
}

void SelectionScreen::UpdateSet(int part, std::vector<int32_t> set)
{
    // Replaces the items but leaves the index alone. After shortening a set, select again before
    // the current item is read, since currentItem checks only for an empty set; UpdateOrdering
    // does this.
    controls[static_cast<size_t>(part)].set = std::move(set);
}

int SelectionScreen::LengthOfSet(int part) const
{
    return static_cast<int>(controls[static_cast<size_t>(part)].set.size());
}

void SelectionScreen::SelectItem(int part, int32_t item, bool smooth)
{
    controls[static_cast<size_t>(part)].SelectItem(item);
    // With smooth set, only the index changes here and the rack learns of it through its
    // progression callback; otherwise its row is placed there at once.
    if (!smooth && selectionRack)
        selectionRack->SetFramePosition(part, controls[static_cast<size_t>(part)].index);
}

// ---------------------------------------------------------------- showing

void SelectionScreen::Enabled()
{
    if (selectionRack)
        selectionRack->gameObject()->SetActive(true);
    RequestPricesFromStore();
    UpdateOrdering(false);
    UpdateState();
    // The flag keeps a second Enabled without an OnDisable between from subscribing twice, which
    // would handle one purchase twice and lose the first token.
    if (!subscribed_) {
        token_ = StoreManager::TransactionUpdateEvent.Subscribe(
            [this](const std::string& id, StoreManager::SKPaymentTransactionState s) { OnTransactionUpdate(id, s); });
        subscribed_ = true;
    }
}

void SelectionScreen::OnDisable()
{
    if (selectionRack)
        selectionRack->gameObject()->SetActive(false);
    if (subscribed_) {
        StoreManager::TransactionUpdateEvent.Unsubscribe(token_);
        subscribed_ = false;
    }
}

void SelectionScreen::UpdateOrdering(bool init)
{
    // Sorting moves items to new positions, so it must come before the selection below, which
    // looks up the equipped item's new index.
    OrderSets();
    std::vector<int32_t> lengths;
    for (size_t p = 0; p < controls.size(); ++p) {
        // Selected without a refresh per part: one refresh follows.
        SelectionPart& part = controls[p];
        auto keep = std::move(part.onIndexUpdate);
        part.SelectItem(GetEquipped(static_cast<int>(p)));
        part.onIndexUpdate = std::move(keep);
        lengths.push_back(static_cast<int32_t>(part.set.size()));
        if (init && selectionRack)
            selectionRack->SetFramePosition(static_cast<int>(p), part.index);
    }
    // The spawned previews are dressed again for the new order and relit.
    if (selectionRack)
        selectionRack->UpdateState(lengths);
}

void SelectionScreen::OrderSets()
{
    // Owned items move to the front and both groups keep their inner order: {0, 1, 2, 3} with 0
    // and 3 owned becomes {0, 3, 1, 2}. The index is not adjusted, so a caller has to select
    // again.
    for (size_t p = 0; p < controls.size(); ++p) {
        std::vector<int32_t>& set = controls[p].set;
        std::stable_partition(set.begin(), set.end(),
                              [&](int32_t item) { return IsAvaliable(item, static_cast<int>(p)); });
    }
}

void SelectionScreen::Randomize()
{
    for (size_t p = 0; p < controls.size(); ++p) {
        std::vector<int32_t> owned;
        for (int32_t item : controls[p].set)
            if (IsAvaliable(item, static_cast<int>(p)))
                owned.push_back(item);
        // A part with nothing owned keeps its selection. Skipping it also protects the
        // distribution, whose inclusive upper bound of size minus one would wrap around at zero.
        if (owned.empty())
            continue;
        std::uniform_int_distribution<size_t> pick(0, owned.size() - 1);
        SelectionPart& part = controls[p];
        auto keep = std::move(part.onIndexUpdate);
        part.SelectItem(owned[pick(Rng())]);
        part.onIndexUpdate = std::move(keep);
    }
    // One refresh for the whole draw. The new items are selected but not equipped.
    UpdateState();
}

void SelectionScreen::SetPartAsEquipped(int part)
{
    SetEquipped(controls[static_cast<size_t>(part)].currentItem(), part);
}

bool SelectionScreen::IsEquipped(int part) const
{
    return GetEquipped(part) == controls[static_cast<size_t>(part)].currentItem();
}

bool SelectionScreen::IsPartAvaliable(int part) const
{
    return IsAvaliable(controls[static_cast<size_t>(part)].currentItem(), part);
}

bool SelectionScreen::IsSelectionEquipped() const
{
    // Stops at the first part that differs from its equipped item; with no carousels the answer is
    // true.
    for (size_t p = 0; p < controls.size(); ++p)
        if (!IsEquipped(static_cast<int>(p)))
            return false;
    return true;
}

bool SelectionScreen::IsSelectionAvaliable() const
{
    for (size_t p = 0; p < controls.size(); ++p)
        if (!IsPartAvaliable(static_cast<int>(p)))
            return false;
    return true;
}

void SelectionScreen::Buy()
{
    for (size_t p = 0; p < controls.size(); ++p) {
        const int32_t item = controls[p].currentItem();
        // Checked before SetAvailable, after which the item would count as owned and never get its
        // "New" marker. Items owned beforehand are equipped again but not marked.
        if (!IsAvaliable(item, static_cast<int>(p)))
            freshItems.insert({static_cast<int>(p), item});
        SetAvailable(item, static_cast<int>(p));
        SetEquipped(item, static_cast<int>(p));
    }
    GameData::Save();
    // The bought items now belong in the owned group, and the ordering selects the equipped ones,
    // which the loop has just set to this selection. The refresh after it hides the status line,
    // so callers show their success message after Buy returns.
    UpdateOrdering(false);
    UpdateState();
}

void SelectionScreen::UpdateState()
{
    ToggleTransactionStatusText(false);
    RefreshControls();
}

void SelectionScreen::RefreshControls()
{
    for (size_t p = 0; p < controls.size(); ++p) {
        SelectionPart& part = controls[p];
        const int32_t item = part.currentItem();
        ScreenParts::SetText(part.label, ItemLabel(static_cast<int>(p), item));
        // An empty carousel has item -1, which is neither looked up nor shown as locked.
        ScreenParts::SetActive(part.locked, item >= 0 && !IsAvaliable(item, static_cast<int>(p)));
        ScreenParts::SetActive(part.fresh, freshItems.contains({static_cast<int>(p), item}));
    }
}

PurchasePacks::PackRef SelectionScreen::GetSelectionPack(const std::string& itemID) const
{
    auto packs = PurchasePacks::GetPacksFromBundledItemProductID(itemID);
    if (!packs)
        return nullptr;
    // The first valid pack in list order wins; null means that the product is in no pack or that
    // none of its packs is valid.
    for (const auto& p : *packs)
        if (p->isValid())
            return p;
    return nullptr;
}

void SelectionScreen::GoToCurrentPack()
{
    if (currentPack)
        PackScreen::LoadAndShow(currentPack);
}

// ---------------------------------------------------------------- purchases

void SelectionScreen::CoinsForProductTransaction()
{
    isTransacting = true;
    EnableInteraction(false);
    ShowStatus("iap.purchasing");
    // Cost and product are read before the wait, so the charge and the analytics event describe
    // the selection as it was at the press.
    const int32_t cost = GetSelectionCost();
    const std::string product = SelectedProductsID();
    // The pointer expires when this screen is destroyed, so the delayed task can tell before it
    // touches any member.
    std::weak_ptr<bool> alive = alive_;
    Global::After(engine::WaitSeconds(3.0f), [this, alive, cost, product] {
        // A screen gone with its scene buys nothing and spends nothing.
        if (alive.expired())
            return;
        isTransacting = false;
        EnableInteraction(true);
        // Coins go first because Buy saves the game data, and that save then follows both the
        // payment and the new items.
        GameData::SpendCoinsOnProduct(cost);
        SessionTally::Add("purchases.coins");
        Buy();
        Analytics::CoinsForProductEvent("Purchased", product, cost);
        ShowStatus("iap.purchasesuccessful");
    });
}

void SelectionScreen::StartTransaction()
{
    isTransacting = true;
    EnableInteraction(false);
    // An accepted request leaves interaction off; OnTransactionUpdate turns it back on when the
    // store reports an end state. A refused one brings no such report, so it is undone here.
    if (!StoreManager::RequestProductPayment(SelectedProductsID())) {
        isTransacting = false;
        EnableInteraction(true);
        ShowStatus("iap.transactionfailed");
    }
}

void SelectionScreen::OnTransactionUpdate(const std::string& productIdentifier,
                                          StoreManager::SKPaymentTransactionState state)
{
    using S = StoreManager::SKPaymentTransactionState;
    // The event reports on any product, so updates for one other than the current selection's are
    // ignored, as is an empty identifier.
    if (productIdentifier.empty() || productIdentifier != SelectedProductsID())
        return;
    if (state == S::Purchasing) {
        ShowStatus("iap.purchasing");
        return;
    }
    // Purchasing is only progress; every other state ends the transaction. One that is neither
    // Purchased nor Failed just unlocks the screen and leaves the status line hidden.
    isTransacting = false;
    EnableInteraction(true);
    UpdateState();
    if (state == S::Purchased) {
        Buy();
        ShowStatus("iap.purchasesuccessful");
    } else if (state == S::Failed) {
        ShowStatus("iap.transactionfailed");
    }
}

void SelectionScreen::ToggleTransactionStatusText(bool active)
{
    ScreenParts::SetActive(transactionStatus, active);
}

void SelectionScreen::ShowStatus(const char* key)
{
    ToggleTransactionStatusText(true);
    ScreenParts::SetText(transactionStatusText, Translation::Get(key));
}

void SelectionScreen::RequestPricesFromStore()
{
    auto ids = GetProducts();
    if (!ids)
        return;
    // Blank entries are laid out in the order of the product ids, so a price is found by its
    // product's position.
    prices.assign(ids->size(), std::string());
    pricesRequested = true;
    const std::vector<std::string> asked = *ids;
    std::weak_ptr<bool> alive = alive_;
    StoreManager::GetStoreProducts(asked, [this, alive, asked](const std::map<std::string, StoreProductRef>& answer) {
        if (alive.expired())
            return;
        // The second bound matters when a later request has given prices another length before
        // this answer arrives. A product the store does not return keeps its blank entry, and
        // HasPrice then says false.
        for (size_t k = 0; k < asked.size() && k < prices.size(); ++k)
            if (auto found = answer.find(asked[k]); found != answer.end() && found->second)
                prices[k] = found->second->price;
        UpdateState();
    });
}

bool SelectionScreen::HasPrice(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < prices.size() && !prices[static_cast<size_t>(index)].empty();
}

std::optional<std::string> SelectionScreen::GetPrice(int32_t index) const
{
    // Three answers are kept apart: nothing before any request, an empty string for an unanswered
    // or out-of-range index, and otherwise the store's price text.
    if (!pricesRequested)
        return std::nullopt;
    if (index < 0 || static_cast<size_t>(index) >= prices.size())
        return std::string();
    return prices[static_cast<size_t>(index)];
}

void SelectionScreen::EnableInteraction(bool on)
{
    if (ScreenManagerMain::instance)
        ScreenManagerMain::instance->EnableInteraction(on);
    // The carousels are switched along with the screen manager, drag zones included, so the
    // selection cannot be stepped by hand while a payment is pending.
    for (SelectionPart& part : controls) {
        for (const char* b : {"Prev", "Next", "Label"})
            if (part.root)
                ScreenParts::SetInteractable(ScreenParts::Find<engine::Button>(part.root->transform(), b), on);
        if (part.input)
            part.input->SetEnabled(on);
    }
}

} // namespace korvan
