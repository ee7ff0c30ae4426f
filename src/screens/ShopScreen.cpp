/*
 * Builds the shop's rows once and refills them with store prices at each show. Awake turns the
 * first child of the content into one row per data set item; Enabled then asks the store for items
 * and packs in one request, and the answer fills in prices before UpdateRows decides what is
 * visible and LayOut stacks it. shopItems, shopItemObjects and prices share one index and must
 * stay the same length. A purchase runs from StartTransaction to OnTransactionUpdate, with
 * transactionProduct naming the one in progress.
 */
#include "screens/ShopScreen.h"

#include "core/GameData.h"
#include "core/GameManager.h"
#include "core/SessionTally.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Object.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "screens/FrontScreen.h"
#include "screens/HomeScreen.h"
#include "screens/PackScreen.h"
#include "screens/ScreenParts.h"
#include "shop/PurchasePacks.h"
#include "shop/ShopItemDataSet.h"
#include "ui/Gamepad.h"
#include "ui/ScreenManagerMain.h"
#include "ui/Translation.h"

namespace korvan {

namespace {
// The comma expression registers the class during static initialisation and yields true whatever
// Register returns; the constant exists only so that this call runs.
const bool ShopScreenRegistered = (engine::ComponentRegistry::Register<ShopScreen>("ShopScreen"), true);
constexpr const char* CONTENT = "Scroll View/Viewport/Content";
} // namespace

std::function<void()> ShopScreen::fromShopTransitionOverride;

ShopScreen::ShopItemObject ShopScreen::MakeRow(engine::GameObject* row)
{
    ShopItemObject o;
    o.row = row;
    engine::Transform* t = row->transform();
    o.name = ScreenParts::Find<engine::Text>(t, "Text/Name");
    o.description = ScreenParts::Find<engine::Text>(t, "Text/Description");
    o.price = ScreenParts::Find<engine::Text>(t, "Buy/BG/Text");
    o.icon = ScreenParts::Find<engine::RawImage>(t, "Icon");
    o.buy = ScreenParts::Find<engine::Button>(t, "Buy");
    return o;
}

void ShopScreen::Awake()
{
    ScreenParts::Wire(transform(), "Header/Back", [this] { Back(); });
    engine::Transform* content = transform()->Find(CONTENT);
    shopListObj = content ? content->gameObject() : nullptr;
    loadingObj = ScreenParts::Object(transform(), "Scroll View/Loading");
    transactionStatusObj = ScreenParts::Object(transform(), "TransactionStatus");
    transactionStatusText = ScreenParts::Find<engine::Text>(transform(), "TransactionStatus/Text");
    ScreenParts::SetActive(transactionStatusObj, false);
    if (!content || content->childCount() == 0)
        return;
    template_ = content->GetChild(0)->gameObject();
    if (auto* r = template_->GetComponent<engine::RectTransform>()) {
        origin_ = r->anchoredPosition();
        // Row height plus a gap of 8: a template 100 high gives a step of 108. Without a
        // RectTransform the defaults stay, origin zero and a step of 80.
        rowStep_ = r->sizeDelta().y + 8.0f;
    }
    const ShopItemDataSet* set = ShopItemDataSet::instance();
    if (!set)
        return;
    for (size_t i = 0; i < set->data.size(); ++i) {
        // The template itself becomes the first item's row and only later items get clones, so
        // three items need two copies.
        engine::GameObject* row = i == 0 ? template_ : engine::Instantiate(template_, content);
        row->SetName("Item" + std::to_string(i));
        ShopItemObject o = MakeRow(row);
        const std::string id = set->data[i].id;
        if (o.buy)
            o.buy->onClick().AddListener([this, id] { StartTransaction(id); });
        shopItems.push_back(id);
        shopItemObjects.push_back(o);
    }
    prices.assign(shopItems.size(), std::nullopt);
}

void ShopScreen::Enabled()
{
    if (!subscribed_) {
        token_ = StoreManager::TransactionUpdateEvent.Subscribe(
            [this](const std::string& id, StoreManager::SKPaymentTransactionState s) { OnTransactionUpdate(id, s); });
        subscribed_ = true;
    }
    ScreenParts::SetActive(loadingObj, true);
    ScreenParts::SetActive(shopListObj, false);
    // Old prices are dropped so that an item missing from the new answer hides instead of showing
    // a stale price.
    prices.assign(shopItems.size(), std::nullopt);
    ShowPacks();
    std::vector<std::string> ids = shopItems;
    ids.insert(ids.end(), packRows.begin(), packRows.end());
    // The store may answer after the screen is gone. alive_ is owned by this screen, so after its
    // destruction the weak pointer has expired and the callback returns before touching any
    // member.
    std::weak_ptr<bool> alive = alive_;
    StoreManager::GetStoreProducts(ids, [this, alive](const std::map<std::string, StoreProductRef>& answer) {
        if (alive.expired())
            return;
        for (size_t i = 0; i < shopItems.size(); ++i)
            if (auto found = answer.find(shopItems[i]); found != answer.end() && found->second)
                prices[i] = found->second->price;
        // packObjects_ can be longer than packRows, since rows from an earlier show are kept; only
        // those with a current pack take part.
        for (size_t i = 0; i < packRows.size() && i < packObjects_.size(); ++i) {
            auto found = answer.find(packRows[i]);
            const bool priced = found != answer.end() && found->second;
            ScreenParts::SetActive(packObjects_[i].row, priced);
            if (priced)
                ScreenParts::SetText(packObjects_[i].price, found->second->price);
        }
        ScreenParts::SetActive(loadingObj, false);
        ScreenParts::SetActive(shopListObj, true);
        // Comes after the pack rows were switched on or off, since UpdateRows ends by laying out
        // items and packs in one stack.
        UpdateRows();
    });
}

// The valid packs, each a row that opens the pack screen.
void ShopScreen::ShowPacks()
{
    packRows.clear();
    engine::Transform* content = shopListObj ? shopListObj->transform() : nullptr;
    if (!template_ || !content)
        return;
    const auto packs = PurchasePacks::GetAllValidPacks();
    for (size_t i = 0; i < packs.size(); ++i) {
        // A row is made only when there are more packs than at any earlier show; otherwise the
        // existing ones are refilled.
        if (i >= packObjects_.size()) {
            engine::GameObject* row = engine::Instantiate(template_, content);
            row->SetName("Pack" + std::to_string(i));
            packObjects_.push_back(MakeRow(row));
        }
        ShopItemObject& o = packObjects_[i];
        const auto pack = packs[i];
        packRows.push_back(pack->productID);
        ScreenParts::SetText(o.name, pack->GetTitle());
        ScreenParts::SetText(o.description, Translation::Get("shop.packdesc"));
        ScreenParts::SetText(o.price, "");
        if (o.icon)
            o.icon->SetTexture("Korvan/UI/Shop/pack");
        if (o.buy) {
            // A reused row still carries the listener of its previous pack; without the removal
            // one press would open both.
            o.buy->onClick().RemoveAllListeners();
            o.buy->onClick().AddListener([pack] { PackScreen::LoadAndShow(pack); });
        }
        ScreenParts::SetActive(o.row, false); // shown once priced
    }
    // Hides rows left over from a longer list: with three packs earlier and one now, rows 1 and 2
    // go.
    for (size_t i = packs.size(); i < packObjects_.size(); ++i)
        ScreenParts::SetActive(packObjects_[i].row, false);
}

void ShopScreen::UpdateRows()
{
    const ShopItemDataSet* set = ShopItemDataSet::instance();
    for (size_t i = 0; i < shopItems.size(); ++i) {
        const std::string& id = shopItems[i];
        const bool leftOut = (id == GameData::UNLOCK_ADS_PRODUCT_ID && GameData::HasPaidToRemoveAds()) ||
                             (id == GameData::COIN_DOUBLER_PRODUCT_ID && GameData::HasCoinDoubler()) ||
                             (id == GameData::KEY_DOUBLER_PRODUCT_ID && GameData::HasKeyDoubler());
        ShopItemObject& o = shopItemObjects[i];
        // A row that gets its price later shows again (the store answered late).
        const bool shown = !leftOut && prices[i].has_value();
        ScreenParts::SetActive(o.row, shown);
        if (!shown)
            continue;
        const ShopItemDataSet::ShopItemData* item = set ? ShopItemDataSet::GetItem(id) : nullptr;
        // With no data for the product, its id serves as the name, the description is blank and
        // the icon stays as it was.
        ScreenParts::SetText(o.name, item ? item->GetTitle() : id);
        ScreenParts::SetText(o.description, item ? item->GetDescription() : "");
        ScreenParts::SetText(o.price, *prices[i]);
        if (o.icon && item)
            o.icon->SetTexture("Korvan/" + item->icon);
    }
    LayOut();
}

// Shown rows one under another; the content grows to hold them.
void ShopScreen::LayOut()
{
    if (!shopListObj)
        return;
    // Stack's result is the row count used for the height: three rows at a step of 80 give 3 * 80
    // + 16 = 256. The negative step places rows downwards.
    const int n = ScreenParts::Stack(shopListObj->transform(), origin_, {0.0f, -rowStep_});
    if (auto* r = shopListObj->GetComponent<engine::RectTransform>())
        r->SetSizeDelta({r->sizeDelta().x, static_cast<float>(n) * rowStep_ + 16.0f});
}

void ShopScreen::OnDisable()
{

    if (subscribed_) {
        StoreManager::TransactionUpdateEvent.Unsubscribe(token_);
        subscribed_ = false;
    }
    ScreenParts::SetActive(transactionStatusObj, false);
}

void ShopScreen::Update()
{
    if (Gamepad::GetButtonDown(Gamepad::BACK))
        Back();
    FrontScreen::runPendingDeepLinks.Invoke();
}

void ShopScreen::Back()
{
    if (fromShopTransitionOverride) {
        // Taken out and cleared before the call, so the override works once and a new one set from
        // inside go() is not wiped. A moved-from std::function has no guaranteed state, hence the
        // explicit nullptr.
        auto go = std::move(fromShopTransitionOverride);
        fromShopTransitionOverride = nullptr;
        go();
        return;
    }
    if (ScreenManagerMain::instance)
        ScreenManagerMain::instance->Open(static_cast<int>(ScreenManagerMain::Screen::Home),
                                          static_cast<int>(HomeScreen::Screen::Front));
}

void ShopScreen::StartTransaction(const std::string& product)
{
    // Set before the request, so that an update arriving during the call already matches in
    // OnTransactionUpdate. A refused request undoes both steps and shows the failure.
    transactionProduct = product;
    EnableInteraction(false);
    if (!StoreManager::RequestProductPayment(product)) {
        transactionProduct.reset();
        EnableInteraction(true);
        ShowStatus("iap.transactionfailed");
    }
}

void ShopScreen::ShowStatus(const char* key)
{
    ScreenParts::SetActive(transactionStatusObj, true);
    ScreenParts::SetText(transactionStatusText, Translation::Get(key));
}

void ShopScreen::OnTransactionUpdate(const std::string& product, StoreManager::SKPaymentTransactionState state)
{
    using S = StoreManager::SKPaymentTransactionState;
    // Updates for another product, or with no purchase started here, are ignored.
    if (!transactionProduct || *transactionProduct != product)
        return;
    if (state == S::Purchasing) {
        ShowStatus("iap.purchasing");
        return;
    }
    // Any state other than Purchasing counts as final, so the product is released and input
    // returns before the outcome is shown.
    transactionProduct.reset();
    EnableInteraction(true);
    UpdateRows();
    if (state == S::Failed) {
        ShowStatus("iap.transactionfailed");
    } else if (state == S::Purchased) {
        ShowStatus("iap.purchasesuccessful");
        UpdateRows();
        GameManager::RefreshCoins();
        GameManager::RefreshKeys();
    } else {
        // Cancelled or waiting for approval: nothing was bought.
        ScreenParts::SetActive(transactionStatusObj, false);
    }
}

} // namespace korvan
