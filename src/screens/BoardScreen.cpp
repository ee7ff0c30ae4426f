/*
 * Runs the board picker on top of SelectionScreen, with four part controls numbered 0 to 3 and a
 * specialMode flag that decides which of them count. Callers leave a request in the static openTo
 * and open the Me screen; Enabled consumes that request and picks the mode. Mode switches,
 * purchases and Randomize then end in UpdateState, which rebuilds the preview board first and
 * derives prices, buttons, notes and framing from the current selection. Awake has to run before
 * the rest, because it finds the widgets and sets up the controls. Ownership and equipped boards
 * live in GameData rather than here.
 */
#include "screens/BoardScreen.h"

#include <algorithm>
#include <random>

#include "engine/base/Random.h"
#include "core/GameData.h"
#include "core/Layers.h"
#include "engine/render/MeshRenderer.h"
#include "shop/ItemPreviewSystem.h"
#include "core/SessionTally.h"
#include "engine/base/Color.h"
#include "engine/scene/ComponentRegistry.h"
#include "screens/HomeScreen.h"
#include "screens/InsufficientFundsDialog.h"
#include "screens/ItemPreviewImage.h"
#include "screens/ScreenParts.h"
#include "shop/DeckDataSet.h"
#include "shop/GraphicDataSet.h"
#include "shop/SpecialBoardSet.h"
#include "shop/TruckDataSet.h"
#include "ui/ScreenManagerMain.h"
#include "ui/Translation.h"
#include "world/PowerupDataSet.h"

namespace korvan {

namespace {
// The comma operator discards the result of Register and yields true, so registering the component
// happens as a side effect of static initialisation.
const bool BoardScreenRegistered = (engine::ComponentRegistry::Register<BoardScreen>("BoardScreen"), true);
// The position in this array is the part number used throughout: 0 deck, 1 trucks, 2 graphic, 3
// SPECIAL. The index lists passed to Initialize must keep the same order.
constexpr const char* PART_NAMES[] = {"Deck", "Trucks", "Graphic", "SpecialBoard"};
const engine::Color AFFORDABLE{1, 1, 1, 1};
const engine::Color TOO_DEAR{0.9f, 0.2f, 0.2f, 1};

// A data set that has no instance yields an empty list, so the part simply has nothing to choose
// from.
template <class Set>
std::vector<int32_t> Indices()
{
    const Set* set = Set::instance();
    return set ? set->GetIndices(true) : std::vector<int32_t>{};
}

template <class Set>
std::string LabelOf(int32_t index)
{
    const Set* set = Set::instance();
    // A negative index means no item and never reaches GetData. That case, a missing set and an
    // unknown index all end as an empty label.
    const auto* data = set && index >= 0 ? set->GetData(index) : nullptr;
    return data ? data->label : std::string();
}

// Without a screen manager nothing opens, but the request already stored in openTo stays there
// until the next Enabled.
void OpenMe()
{
    if (ScreenManagerMain::instance)
        ScreenManagerMain::instance->Open(ScreenManagerMain::Screen::Me, 1);
}
} // namespace

// One pending request per part, with -1 meaning none. It is static so that it can be set while no
// instance is at hand, and Enabled resets the entries it uses.
std::array<int32_t, 4> BoardScreen::openTo{-1, -1, -1, -1};

// Pairs are (part, item index). Parts outside 0 to 2 are ignored, so a special board can't be
// requested this way. The request must be stored before OpenMe, as opening the screen may consume
// it at once.
void BoardScreen::OpenToStandard(const std::vector<std::pair<int32_t, int32_t>>& selections)
{
    for (const auto& [part, index] : selections)
        if (part >= 0 && part < 3)
            openTo[static_cast<size_t>(part)] = index;
    OpenMe();
}

void BoardScreen::OpenToSpecial(int32_t index)
{
    openTo[SPECIAL] = index;
    OpenMe();
}

// The button callbacks capture this, so they are valid only as long as the component lives.
// CoinBuy and CashBuy go through the payment paths, while Use leaves the screen and equips the
// selection.
void BoardScreen::Awake()
{
    engine::Transform* t = transform();
    prevBtn_ = ScreenParts::Wire(t, "Selection/LastSet", [this] { CycleSpecialBoard(-1); });
    nextBtn_ = ScreenParts::Wire(t, "Selection/NextSet", [this] { CycleSpecialBoard(1); });
    randomizeBtn_ = ScreenParts::Wire(t, "Selection/Randomize", [this] { Randomize(); });
    ScreenParts::Wire(t, "Preview/Workshop", [this] { ShowSpecialBoards(false); });
    ScreenParts::Wire(t, "Preview/Import", [this] { ShowSpecialBoards(true); });
    ScreenParts::Wire(t, "Preview/PackInfo", [this] { GoToCurrentPack(); });
    coinBuy_ = ScreenParts::Wire(t, "Preview/Options/CoinBuy", [this] { BuyWithCoins(); });
    cashBuy_ = ScreenParts::Wire(t, "Preview/Options/CashBuy", [this] { BuyWithCash(); });
    useBtn_ = ScreenParts::Wire(t, "Preview/Options/Use", [this] { Exit(true); });
    coinPrice_ = ScreenParts::Find<engine::Text>(t, "Preview/Options/CoinBuy/BG/Text");
    cashPrice_ = ScreenParts::Find<engine::Text>(t, "Preview/Options/CashBuy/BG/Text");
    categoryTabs_ = {ScreenParts::Object(t, "Preview/Workshop"), ScreenParts::Object(t, "Preview/Import")};
    powerupObj_ = ScreenParts::Object(t, "Preview/BoardPowerups");
    powerupMessage_ = ScreenParts::Find<engine::Text>(t, "Preview/BoardPowerups/Text");
    packNoteObj_ = ScreenParts::Object(t, "Preview/PackInfo");
    packNoteLabel_ = ScreenParts::Find<engine::Text>(t, "Preview/PackInfo/Text");
    Initialize({PART_NAMES, PART_NAMES + 4},
               {Indices<DeckDataSet>(), Indices<TruckDataSet>(), Indices<GraphicDataSet>(), Indices<SpecialBoardSet>()});
}

// Works out what can be randomized, then applies any pending openTo request. ShowSpecialBoards
// comes last because its UpdateState has to see both the flags and the selected items.
void BoardScreen::Enabled()
{
    SelectionScreen::Enabled();
    canRandomizeStandard = false;
    canRandomizeSpecial = false;
    for (int p = 0; p < 3; ++p) {
        const auto& set = controls[static_cast<size_t>(p)].set;
        // The search starts at 1, so the first item of a set doesn't count. If only item 0 of each
        // part is available, Randomize stays disabled; a single available item further along in
        // any of the three sets enables it.
        for (size_t k = 1; k < set.size(); ++k)
            if (IsAvaliable(set[k], p))
                canRandomizeStandard = true;
    }
    UpdateShowSpecialRandomize();
    bool mode = false;
    // A special board request takes precedence over part requests. Each entry is cleared once
    // applied, so reopening the screen later doesn't force the same selection again.
    if (openTo[SPECIAL] >= 0) {
        SelectItem(SPECIAL, openTo[SPECIAL], false);
        openTo[SPECIAL] = -1;
        mode = true;
    } else {
        bool any = false;
        for (int p = 0; p < 3; ++p) {
            if (openTo[static_cast<size_t>(p)] < 0)
                continue;
            SelectItem(p, openTo[static_cast<size_t>(p)], false);
            openTo[static_cast<size_t>(p)] = -1;
            any = true;
        }
        // Requested parts lead to standard mode even while a special board is in use. With no
        // request at all, the screen opens in the mode of the board currently in use.
        mode = !any && GameData::UsingSpecialBoard();
    }
    ShowSpecialBoards(mode);
}

// A part is active exactly when its being the special one matches the mode: on leaves only part 3
// active, off leaves parts 0 to 2. specialMode must be set before UpdateState, which reads it for
// prices, buttons and the preview.
void BoardScreen::ShowSpecialBoards(bool on)
{
    for (size_t p = 0; p < controls.size(); ++p)
        SetPartActive(static_cast<int>(p), (p == SPECIAL) == on);
    specialMode = on;
    UpdateState();
}

void BoardScreen::UpdateShowSpecialRandomize()
{
    int owned = 0;
    for (int32_t b : controls[SPECIAL].set)
        if (IsAvaliable(b, SPECIAL))
            ++owned;
    // One owned board leaves nothing to change to, so at least two are needed.
    canRandomizeSpecial = owned >= 2;
}

void BoardScreen::CycleSpecialBoard(int direction)
{
    if (specialMode)
        controls[SPECIAL].TryCycle(direction);
}

int32_t BoardScreen::GetSpecialBoardIndex() const
{
    return controls[SPECIAL].currentItem();
}

// Picks only among available items, so the result never needs a purchase. A part with none
// available keeps its selection.
void BoardScreen::Randomize()
{
    // The generator is static: it is created on the first call and then continues its sequence
    // across calls and screen instances.
    static std::mt19937 rng = engine::Random::Stream("board-randomize");
    auto pick = [this](int p) {
        std::vector<int32_t> owned;
        for (int32_t item : controls[static_cast<size_t>(p)].set)
            if (IsAvaliable(item, p))
                owned.push_back(item);
        if (owned.empty())
            return;
        auto& part = controls[static_cast<size_t>(p)];
        // The update callback is moved out while the item is selected and put back afterwards.
        // Otherwise each of the three standard parts could trigger its own refresh with a
        // half-changed board; the single UpdateState at the end covers them all.
        auto keep = std::move(part.onIndexUpdate);
        part.SelectItem(owned[std::uniform_int_distribution<size_t>(0, owned.size() - 1)(rng)]);
        part.onIndexUpdate = std::move(keep);
    };
    if (specialMode)
        pick(SPECIAL);
    else
        for (int p = 0; p < 3; ++p)
            pick(p);
    UpdateState();
}

bool BoardScreen::IsAvaliable(int32_t index, int part) const
{
    return part == SPECIAL ? GameData::GetSpecialBoardAvailable(index) : GameData::GetBoardPartAvailable(index, part);
}

// The part has to belong to the current mode. A standard part in special mode, or SPECIAL in
// standard mode, unlocks nothing.
void BoardScreen::SetAvailable(int32_t index, int part)
{
    if (specialMode) {
        if (part == SPECIAL)
            GameData::SetSpecialBoardUnlocked(index);
    } else if (part < SPECIAL) {
        GameData::SetBoardPartUnlocked(index, part);
    }
}

int32_t BoardScreen::GetEquipped(int part) const
{
    return part == SPECIAL ? GameData::GetSpecialBoard() : GameData::GetBoardPart(part);
}

void BoardScreen::SetEquipped(int32_t index, int part)
{
    if (part == SPECIAL)
        GameData::SetSpecialBoard(index);
    else
        GameData::SetBoardPart(index, part);
}

bool BoardScreen::IsSelectionEquipped() const
{
    if (specialMode)
        return IsEquipped(SPECIAL);
    // The three parts can remain equipped in GameData while a special board is in use, as Exit
    // doesn't clear them in special mode. Matching parts alone therefore aren't enough.
    return !GameData::UsingSpecialBoard() && IsEquipped(0) && IsEquipped(1) && IsEquipped(2);
}

bool BoardScreen::IsSelectionAvaliable() const
{
    if (specialMode)
        return IsPartAvaliable(SPECIAL);
    return IsPartAvaliable(0) && IsPartAvaliable(1) && IsPartAvaliable(2);
}

// In special mode the price is fixed and ownership isn't considered, so UpdateState asks only when
// the selection isn't owned. In standard mode owned parts are free: with the trucks owned but not
// the deck and graphic, the cost is 2 × 300 = 600.
int32_t BoardScreen::GetSelectionCost() const
{
    if (specialMode)
        return SPECIALBOARD_COST;
    int32_t cost = 0;
    for (int p = 0; p < 3; ++p)
        if (!IsPartAvaliable(p))
            cost += PART_COST;
    return cost;
}

// An empty string means there is no store product: in standard mode, for a board without a price,
// or when its data can't be found. UpdateState relies on this to hide the pack note.
std::string BoardScreen::SelectedProductsID() const
{
    if (!specialMode)
        return {};
    const int32_t s = GetSpecialBoardIndex();
    if (!HasPrice(s))
        return {};
    const SpecialBoardSet* set = SpecialBoardSet::instance();
    const auto* data = set ? set->GetData(s) : nullptr;
    return data ? data->ID : std::string();
}

// Unlocks and equips the current selection, then saves. No coins are deducted here, so payment has
// to be handled by the caller.
void BoardScreen::Buy()
{
    if (specialMode) {
        const int32_t s = GetSpecialBoardIndex();
        // Availability must be checked before SetAvailable changes it. Only items that were not
        // yet owned enter freshItems.
        if (!IsAvaliable(s, SPECIAL))
            freshItems.insert({SPECIAL, s});
        SetAvailable(s, SPECIAL);
        SetEquipped(s, SPECIAL);
        UpdateShowSpecialRandomize();
    } else {
        canRandomizeStandard = true;
        for (int p = 0; p < 3; ++p) {
            const int32_t item = controls[static_cast<size_t>(p)].currentItem();
            if (!IsAvaliable(item, p))
                freshItems.insert({p, item});
            SetAvailable(item, p);
            SetEquipped(item, p);
        }
    }
    GameData::Save();
    UpdateOrdering(false);
    UpdateState();
}

// In standard mode -1 is passed as the special board, so the preview is built from the three
// parts. doll_ is replaced here, so code that changes the model has to run afterwards.
void BoardScreen::UpdateDoll()
{
    doll_ = ItemPreviewImage::ShowBoardLive(previewImage, controls[0].currentItem(), controls[1].currentItem(),
                                            controls[2].currentItem(), specialMode ? GetSpecialBoardIndex() : -1);
}

float BoardScreen::PreviewScale(float frontTruckOffset, float rearTruckOffset) const
{
    const float span = frontTruckOffset + rearTruckOffset;
    // A zero or negative span counts as short and avoids the division. With the defaults, a span
    // of 0.44 or less gives t = 1 and scale 1.0, while 0.88 gives t = 0.5 and scale 0.6 + 0.4 ×
    // 0.5 = 0.8.
    const float t = span > 0.0f ? std::clamp(averageBoardLength / span, 0.0f, 1.0f) : 1.0f;
    return boardScaleMin + (boardScaleMax - boardScaleMin) * t;
}

float BoardScreen::PreviewShift(float frontTruckOffset, float rearTruckOffset)
{
    // Half the difference between the offsets: front 0.20 and rear 0.24 give 0.02, and equal
    // offsets give no shift.
    return (rearTruckOffset - frontTruckOffset) * 0.5f;
}

// The glow is a matter of render layers. While on, missing parts go to the highlight layer and
// owned ones to the shadow layer; when off, both return to the preview layer. It needs the current
// doll_, hence its place after UpdateDoll.
void BoardScreen::TogglePurchaseSelectionHint(bool on)
{
    engine::GameObject* model = doll_.Get();
    auto* skin = model ? model->GetComponent<BoardSkin>() : nullptr;
    if (!skin || specialMode)
        return;
    auto mark = [](engine::GameObject* part, int layer) {
        if (part)
            for (auto* r : part->GetComponentsInChildren<engine::MeshRenderer>(true))
                r->gameObject()->SetLayer(layer);
    };
    const auto layerFor = [on](bool owned) {
        return !on ? ItemPreviewSystem::PREVIEW_LAYER : owned ? Layers::SHADOW : Layers::SELECTION_HIGHLIGHT;
    };
    // The graphic is painted on the deck: the deck glows for either.
    mark(skin->deckObj, layerFor(IsPartAvaliable(BoardSkin::Deck) && IsPartAvaliable(BoardSkin::Graphic)));
    mark(skin->trucksObj, layerFor(IsPartAvaliable(BoardSkin::Trucks)));
}

void BoardScreen::UpdateState()
{
    // The code below indexes controls up to SPECIAL without further checks, so a shorter list has
    // to stop here.
    if (controls.size() < 4)
        return;
    SelectionScreen::UpdateState();
    UpdateDoll();
    const bool owned = IsSelectionAvaliable();
    if (!owned) {
        if (specialMode) {
            const auto price = GetPrice(GetSpecialBoardIndex());
            // A missing or empty store price leaves the cash button visible but not clickable,
            // with a text in place of the price.
            const bool has = price && !price->empty();
            ScreenParts::SetText(cashPrice_, has ? *price : std::string("Unavaliable"));
            ScreenParts::SetInteractable(cashBuy_, has);
        }
        // A cost equal to the balance still counts as affordable, matching the test in
        // BuyWithCoins.
        const int32_t cost = GetSelectionCost();
        ScreenParts::SetText(coinPrice_, std::to_string(cost));
        if (coinPrice_)
            coinPrice_->SetColor(cost <= GameData::GetTotalCoinCount() ? AFFORDABLE : TOO_DEAR);
    }
    ScreenParts::SetActive(useBtn_, owned);
    ScreenParts::SetActive(coinBuy_, !owned);
    ScreenParts::SetActive(cashBuy_, !owned && specialMode);
    TogglePurchaseSelectionHint(!owned);
    ScreenParts::SetInteractable(randomizeBtn_, specialMode ? canRandomizeSpecial : canRandomizeStandard);
    ScreenParts::SetActive(powerupObj_, specialMode);
    if (specialMode) {
        const SpecialBoardSet* set = SpecialBoardSet::instance();
        const auto* board = set ? set->GetData(GetSpecialBoardIndex()) : nullptr;
        std::string message;
        // If the powerup has no entry in the data set, its internal name is shown instead of the
        // translated label.
        if (board && board->powerup != BoardSkin::SpecialBoardData::none) {
            const PowerupDataSet* powerups = PowerupDataSet::instance();
            const std::string name(BoardSkin::SpecialBoardData::PowerupName(board->powerup));
            const auto* data = powerups ? powerups->GetData(name) : nullptr;
            message = data ? data->labelText() : name;
        }
        ScreenParts::SetText(powerupMessage_, message);
        ScreenParts::ShowOnly(transform()->Find("Preview/BoardPowerups/Icons"), board ? board->powerup : -1);
    }
    const std::string id = SelectedProductsID();
    currentPack = id.empty() ? nullptr : GetSelectionPack(id);
    if (currentPack)
        ScreenParts::SetText(packNoteLabel_, Translation::Format("pack.partof", {currentPack->GetTitle()}));
    ScreenParts::SetActive(packNoteObj_, currentPack != nullptr);
    // The preview board scaled by its deck's truck span, the span centred,
    // framed at one size for every board.
    if (engine::GameObject* model = doll_.Get()) {
        auto* skin = model->GetComponent<BoardSkin>();
        float front = skin ? skin->deck.frontTruckOffset : 0.0f;
        float rear = skin ? skin->deck.rearTruckOffset : 0.0f;
        // A special board brings its own truck offsets, which replace those of the deck for both
        // scale and shift.
        if (skin && skin->specialData) {
            front = skin->specialData->frontTruckOffset;
            rear = skin->specialData->rearTruckOffset;
        }
        model->transform()->SetLocalScale(glm::vec3(PreviewScale(front, rear)));
        model->transform()->SetLocalPosition({0.0f, 0.0f, PreviewShift(front, rear)});
        // The camera is reframed only while the preview system is rendering this very model, so
        // another item's preview isn't disturbed. The frame depends on boardScaleMax rather than
        // on this board's scale, with the defaults 1.1 × 1.0.
        if (ItemPreviewSystem* system = ItemPreviewSystem::instance; system && system->currentRenderTarget == model)
            system->FrameFixed(FRAME_SIZE * boardScaleMax);
    }
    const auto& special = controls[SPECIAL];
    ScreenParts::SetInteractable(prevBtn_, specialMode && special.index > 0);
    // The size is cast to signed to match index. With five boards, Next is enabled up to index 3
    // and disabled at 4.
    ScreenParts::SetInteractable(nextBtn_, specialMode && special.index + 1 < static_cast<int32_t>(special.set.size()));
    // Only the tab leading to the other mode is shown: Workshop while in special mode, Import
    // while in standard mode.
    ScreenParts::SetActive(categoryTabs_[0], specialMode);
    ScreenParts::SetActive(categoryTabs_[1], !specialMode);
}

// The returned action captures the selection by value and calls static functions, so it doesn't
// depend on this screen still existing. It restores what was selected when the action was created.
std::function<void()> BoardScreen::GetShopReturnAction() const
{
    if (specialMode) {
        const int32_t s = GetSpecialBoardIndex();
        return [s] { OpenToSpecial(s); };
    }
    std::vector<std::pair<int32_t, int32_t>> parts;
    for (int p = 0; p < 3; ++p)
        parts.emplace_back(p, controls[static_cast<size_t>(p)].currentItem());
    return [parts] { OpenToStandard(parts); };
}

void BoardScreen::BuyWithCoins()
{
    if (GameData::GetTotalCoinCount() >= GetSelectionCost())
        CoinsForProductTransaction();
    else
        InsufficientFundsDialog::Show(GetShopReturnAction());
}

void BoardScreen::BuyWithCash()
{
    StartTransaction();
}

void BoardScreen::Exit(bool save)
{
    // Only available parts are equipped. If the deck is owned but the trucks aren't, the deck
    // changes and the previously equipped trucks stay.
    if (save) {
        if (specialMode) {
            if (IsPartAvaliable(SPECIAL))
                SetPartAsEquipped(SPECIAL);
        } else {
            for (int p = 0; p < 3; ++p)
                if (IsPartAvaliable(p))
                    SetPartAsEquipped(p);
            // Clearing the special board lets the standard parts take effect; otherwise the
            // special one would remain set alongside them.
            GameData::SetSpecialBoard(-1);
        }
    }
    if (ScreenManagerMain::instance)
        ScreenManagerMain::instance->Open(static_cast<int>(ScreenManagerMain::Screen::Home),
                                          static_cast<int>(HomeScreen::Screen::Front));
}

// No value means the data set doesn't exist, which callers can tell apart from a list without
// products.
std::optional<std::vector<std::string>> BoardScreen::GetProducts() const
{
    const SpecialBoardSet* set = SpecialBoardSet::instance();
    if (!set)
        return std::nullopt;
    return set->GetIDs(false);
}

std::string BoardScreen::PreviewName(int part) const
{
    // Out-of-range parts are clamped to the nearest name, so 7 gives "SpecialBoard" and -1 gives
    // "Deck".
    return PART_NAMES[std::clamp(part, 0, 3)];
}

std::string BoardScreen::ItemLabel(int part, int32_t index) const
{
    switch (part) {
    case 0: return LabelOf<DeckDataSet>(index);
    case 1: return LabelOf<TruckDataSet>(index);
    case 2: return LabelOf<GraphicDataSet>(index);
    default: return LabelOf<SpecialBoardSet>(index);
    }
}

} // namespace korvan
