/*
 * Presents one purchasable pack: its contents as tiles, its price and the state of its purchase. A
 * pack arrives through LoadAndShow, which parks it in showMe and opens the screen; Enabled then
 * picks it up and calls Show. Show resolves the pack's product ids into items, fills the tiles and
 * asks the store for prices, whose answer comes back through a callback. Price answers, failed
 * requests and transaction updates go through UpdateState, which decides from ownership, price and
 * isTransacting whether the buy button is visible.
 */
#include "screens/PackScreen.h"

#include <algorithm>

#include "core/GameData.h"
#include "core/SessionTally.h"
#include "engine/base/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Object.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "screens/BoardScreen.h"
#include "screens/CostumeScreen.h"
#include "screens/HomeScreen.h"
#include "screens/ItemPreviewImage.h"
#include "screens/ScreenParts.h"
#include "shop/CostumeDataSet.h"
#include "shop/DeckDataSet.h"
#include "shop/GraphicDataSet.h"
#include "shop/SpecialBoardSet.h"
#include "shop/TruckDataSet.h"
#include "ui/Gamepad.h"
#include "ui/ScreenManagerMain.h"
#include "online/DeepLinks.h"
#include "ui/Translation.h"

namespace korvan {

namespace {
const bool PackScreenRegistered = (engine::ComponentRegistry::Register<PackScreen>("PackScreen"), true);

using Type = PackScreen::PackItem::Type;

// Moves the ids that this set knows from remaining to out, in the order of the set rather than of
// the pack. itemIndex counts inactive entries too, because it is the position in the full set:
// with values A (inactive), B, C and remaining {C, A}, the result is C with index 2, and A stays
// in remaining.
template <class Set>
void Group(const Set* set, Type type, std::vector<std::string>& remaining, std::vector<PackScreen::PackItem>& out)
{
    if (!set)
        return;
    const auto& values = set->values();
    for (size_t i = 0; i < values.size(); ++i) {
        if (!values[i].active)
            continue;
        auto found = std::find(remaining.begin(), remaining.end(), values[i].ID);
        if (found == remaining.end())
            continue;
        // A claimed id is gone for the sets searched later, so an id known to two sets becomes an
        // item of the first.
        remaining.erase(found);
        PackScreen::PackItem item;
        item.type = type;
        item.ID = values[i].ID;
        item.label = values[i].label;
        item.itemIndex = static_cast<int32_t>(i);
        out.push_back(std::move(item));
    }
}

} // namespace

PurchasePacks::PackRef PackScreen::showMe;

bool PackScreen::PackItem::IsUnlocked() const
{
    switch (type) {
    case Type::Costume: return GameData::GetCostumeAvailable(itemIndex);
    case Type::SpecialBoard: return GameData::GetSpecialBoardAvailable(itemIndex);
    case Type::Trucks:
    case Type::Deck:
    case Type::Graphic: return GameData::GetBoardPartAvailable(itemIndex, PackTypeToBoardPart(type));
    // A pack inside a pack counts as not unlocked, so UpdateState never treats the outer pack as
    // fully owned.
    default: return false;
    }
}

std::string PackScreen::PackItem::partLabel() const
{
    static const char* keys[] = {"common.costume", "common.specialboard", "common.trucks",
                                 "common.deck",    "common.graphic",      "common.pack"};
    // The type's number indexes keys, so the table must follow the order of the enum; a number
    // outside 0 to 5 gives an empty label.
    const int t = static_cast<int>(type);
    return t >= 0 && t < 6 ? Translation::Get(keys[t]) : std::string();
}

int32_t PackScreen::PackTypeToBoardPart(PackItem::Type type)
{
    if (type == Type::Trucks)
        return GameData::Trucks;
    if (type == Type::Graphic)
        return GameData::Graphic;
    // Every type other than trucks and graphic lands here, so callers must first make sure they
    // hold a board part, as IsUnlocked and the tile listener do with their switches.
    return GameData::Deck;
}

std::vector<PackScreen::PackItem> PackScreen::Contents(const PurchasePacks::Pack& pack)
{
    // Works on a copy, which shrinks as ids are matched. Ids that match no active item and no
    // known pack are left over and get no tile.
    std::vector<std::string> remaining = pack.productIDs;
    std::vector<PackItem> out;
    Group(CostumeDataSet::instance(), Type::Costume, remaining, out);
    Group(SpecialBoardSet::instance(), Type::SpecialBoard, remaining, out);
    Group(TruckDataSet::instance(), Type::Trucks, remaining, out);
    Group(DeckDataSet::instance(), Type::Deck, remaining, out);
    Group(GraphicDataSet::instance(), Type::Graphic, remaining, out);
    for (const std::string& id : PurchasePacks::GetPackIDs()) {
        auto found = std::find(remaining.begin(), remaining.end(), id);
        if (found == remaining.end())
            continue;
        remaining.erase(found);
        PackItem item;
        item.type = Type::Pack;
        item.ID = id;
        auto contained = PurchasePacks::GetPackFromPackProductID(id);
        // The raw id serves as the label when the contained pack cannot be looked up.
        item.label = contained ? contained->GetTitle() : id;
        out.push_back(std::move(item));
    }
    return out;
}

void PackScreen::LoadAndShow(PurchasePacks::PackRef pack)
{
    // Must be set before the screen opens, since Enabled reads it to choose the pack.
    showMe = std::move(pack);
    if (ScreenManagerMain::instance)
        ScreenManagerMain::instance->Open(ScreenManagerMain::Screen::PackScreen, -1);
}

void PackScreen::RegisterDeeplinkHandlers()
{
    DeepLinks::RegisterDeeplinkHandler(DEEPLINK_COMMAND,
                                       [](const std::string& id, const std::optional<DeepLinks::QueryArguments>&) {
                                           HandlePackLink(id);
                                       });
}

bool PackScreen::HandlePackLink(const std::string& packProductId)
{
    PurchasePacks::PackRef pack = PurchasePacks::GetPackFromPackProductID(packProductId);
    if (!pack || !pack->isValid()) {
        std::string shown;
        for (char c : packProductId.substr(0, 80))
            shown += static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f ? '?' : c;
        engine::Log::Warning("pack link: no pack \"" + shown + "\" is offered now");
        return false;
    }
    SessionTally::Add("deeplinks.pack");
    LoadAndShow(std::move(pack));
    return true;
}

void PackScreen::Awake()
{
    backButton = ScreenParts::Wire(transform(), "Back", [this] { CloseScreen(); });
    buyButton = ScreenParts::Wire(transform(), "Buy", [this] { OnBuy(); });
    transactionStatus = ScreenParts::Object(transform(), "TransactionStatus");
    transactionStatusText = ScreenParts::Find<engine::Text>(transform(), "TransactionStatus/Text");
    ScreenParts::SetActive(transactionStatus, false);
}

void PackScreen::Enabled()
{
    if (!subscribed_) {
        token_ = StoreManager::TransactionUpdateEvent.Subscribe(
            [this](const std::string& id, StoreManager::SKPaymentTransactionState s) { OnTransactionUpdate(id, s); });
        subscribed_ = true;
    }
    // A requested pack wins over the one shown before. It is cleared after use, so a later opening
    // without a request falls through to currentPack.
    if (showMe) {
        Show(showMe);
        showMe.reset();
    } else if (!currentPack) {
        // Opened without a pack: the first one on offer.
        const auto valid = PurchasePacks::GetAllValidPacks();
        if (!valid.empty())
            Show(valid.front());
    } else {
        Show(currentPack);
    }
}

void PackScreen::Show(PurchasePacks::PackRef pack)
{
    currentPack = std::move(pack);
    if (!currentPack)
        return;
    // Tiles are created on the first show that finds the template, then reused for each pack.
    if (tiles_.empty()) {
        engine::GameObject* tmpl = ScreenParts::Object(transform(), "Tiles/Tile");
        if (tmpl) {
            // Sized for the largest valid pack, with at least one tile. Packs of 2, 5 and 3 items
            // give 5 tiles: the template itself as Tile0 and four copies.
            size_t most = 1;
            for (const auto& p : PurchasePacks::GetAllValidPacks())
                most = std::max(most, Contents(*p).size());
            for (size_t i = 0; i < most; ++i) {
                engine::GameObject* root = i == 0 ? tmpl : engine::Instantiate(tmpl, tmpl->transform()->parent());
                root->SetName("Tile" + std::to_string(i));
                Tile t;
                t.root = root;
                t.button = root->GetComponent<engine::Button>();
                t.image = ScreenParts::Find<engine::RawImage>(root->transform(), "ItemRender");
                t.name = ScreenParts::Find<engine::Text>(root->transform(), "Name");
                tiles_.push_back(t);
            }
        }
    }
    ScreenParts::SetText(ScreenParts::Find<engine::Text>(transform(), "Header/Text"), currentPack->GetTitle());
    packContents = Contents(*currentPack);
    for (size_t i = 0; i < tiles_.size(); ++i) {
        Tile& t = tiles_[i];
        // Tiles beyond the pack's contents are hidden, not destroyed, so a larger pack can use
        // them again.
        const bool on = i < packContents.size();
        ScreenParts::SetActive(t.root, on);
        if (!on)
            continue;
        const PackItem item = packContents[i];
        ScreenParts::SetText(t.name, item.label + "\n" + item.partLabel());
        // The item drawn by the preview system (its icon where nothing draws).
        static const char* templates[] = {"Costume", "SpecialBoard", "Trucks", "Deck", "Graphic"};
        const int kind = static_cast<int>(item.type);
        // The first five kinds index templates; a contained pack has no entry there and gets a
        // fixed picture instead.
        if (t.image && kind < 5) {
            ItemPreviewImage::ShowItem(t.image, templates[kind], item.itemIndex);
        } else if (t.image) {
            t.image->SetImage(nullptr);
            t.image->SetTexture("Korvan/UI/Shop/pack");
        }
        if (!t.button)
            continue;
        // The tile may still carry the listener of an earlier pack; without this, one click would
        // act on both items.
        t.button->onClick().RemoveAllListeners();
        // The item is captured by value, because the next Show replaces packContents.
        t.button->onClick().AddListener([this, item] {
            switch (item.type) {
            case Type::Costume: CostumeScreen::OpenTo(item.itemIndex, true); break;
            case Type::SpecialBoard: BoardScreen::OpenToSpecial(item.itemIndex); break;
            case Type::Trucks:
            case Type::Deck:
            case Type::Graphic: BoardScreen::OpenToStandard({{PackTypeToBoardPart(item.type), item.itemIndex}}); break;
            case Type::Pack: Show(PurchasePacks::GetPackFromPackProductID(item.ID)); break;
            default: break;
            }
        });
    }
    // (The row's grid places the shown tiles.)
    packPrice = -1;
    // Only registered products are asked for: the pack itself (deck,
    // trucks and graphic ids are sold only through packs).
    std::vector<std::string> ids{currentPack->productID};
    for (const PackItem& item : packContents)
        if (StoreManager::IsRegistered(item.ID))
            ids.push_back(item.ID);
    // The answer may come after the screen is gone or has moved on to another pack. The weak
    // pointer is tested first, before members are touched; then the id is compared, so a late
    // answer for pack A cannot put its price on pack B.
    std::weak_ptr<bool> alive = alive_;
    const std::string packId = currentPack->productID;
    StoreManager::GetStoreProducts(ids, [this, alive, packId](const std::map<std::string, StoreProductRef>& answer) {
        if (alive.expired() || !currentPack || currentPack->productID != packId)
            return;
        for (PackItem& item : packContents)
            if (auto found = answer.find(item.ID); found != answer.end() && found->second)
                item.price = found->second->priceAmountMicros;
        if (auto found = answer.find(packId); found != answer.end() && found->second) {
            packPrice = found->second->priceAmountMicros;
            ScreenParts::SetText(ScreenParts::Find<engine::Text>(transform(), "Buy/Text"), found->second->price);
        }
        UpdateState();
    });
    // Draws the state without waiting for the store. While packPrice is still -1 the buy button
    // stays hidden, and the callback runs UpdateState again once the answer is in.
    UpdateState();
}

void PackScreen::UpdateState()
{
    EnableInteraction(!isTransacting);
    // Hides the status line on each call, so a message must be shown after UpdateState, not before
    // it.
    ScreenParts::SetActive(transactionStatus, false);
    // The empty check is needed because all_of is true for an empty range, which would mark a pack
    // without resolved items as owned.
    const bool allOwned = !packContents.empty() && std::all_of(packContents.begin(), packContents.end(),
                                                               [](const PackItem& i) { return i.IsUnlocked(); });
    if (allOwned)
        ShowStatus("pack.alreadyowned");
    // A negative price means not known yet; a price of 0 still allows buying.
    ScreenParts::SetActive(buyButton, !allOwned && packPrice >= 0 && !isTransacting);
}

void PackScreen::ShowStatus(const char* key)
{
    ScreenParts::SetActive(transactionStatus, true);
    ScreenParts::SetText(transactionStatusText, Translation::Get(key));
}

void PackScreen::OnBuy()
{
    if (!currentPack)
        return;
    // Set before the request, so that a result reported during the call can clear it without being
    // overwritten afterwards.
    isTransacting = true;
    EnableInteraction(false);
    if (!StoreManager::RequestProductPayment(currentPack->productID)) {
        isTransacting = false;
        UpdateState();
        ShowStatus("iap.transactionfailed");
    }
}

void PackScreen::OnTransactionUpdate(const std::string& product, StoreManager::SKPaymentTransactionState state)
{
    using S = StoreManager::SKPaymentTransactionState;
    // The event covers all products; updates for others must not end this pack's transaction.
    if (!currentPack || product != currentPack->productID)
        return;
    if (state == S::Purchasing) {
        ShowStatus("iap.purchasing");
        ScreenParts::SetActive(buyButton, false);
        return;
    }
    // Any state other than Purchasing ends the wait. Ownership is evaluated again first, then a
    // failure or success message replaces whatever status UpdateState left; other states keep that
    // status.
    isTransacting = false;
    UpdateState();
    if (state == S::Failed)
        ShowStatus("iap.transactionfailed");
    else if (state == S::Purchased)
        ShowStatus("iap.purchasesuccessful");
}

void PackScreen::CloseScreen()
{
    if (ScreenManagerMain::instance)
        ScreenManagerMain::instance->Open(static_cast<int>(ScreenManagerMain::Screen::Home),
                                          static_cast<int>(HomeScreen::Screen::Front));
}

void PackScreen::OnDisable()
{
    if (subscribed_) {
        StoreManager::TransactionUpdateEvent.Unsubscribe(token_);
        subscribed_ = false;
    }
    // Forgets the price while hidden; the next Enabled goes through Show, which asks the store
    // again.
    packPrice = -1;
}

void PackScreen::Update()
{
    if (Gamepad::GetButtonDown(Gamepad::BACK))
        CloseScreen();
}

} // namespace korvan
