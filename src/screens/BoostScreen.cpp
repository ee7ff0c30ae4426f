/*
 * Shows the powerups as a list of rows and sells level upgrades for the focused one. Awake builds
 * one row per entry of PowerupDataSet, so a row's position is also its powerup index, and the rest
 * of the code relies on that. FocusOn stores the selected index and UpdateState redraws the focus
 * panel and that row from the data; Buy ends in the same refresh. The static openTo carries a
 * wanted index into the next Enabled, which lets the insufficient funds dialog lead back to the
 * same powerup.
 */
#include "screens/BoostScreen.h"

#include <cmath>

#include "core/GameData.h"
#include "core/GameManager.h"
#include "core/SessionTally.h"
#include "engine/base/Color.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "screens/InsufficientFundsDialog.h"
#include "screens/ScreenParts.h"
#include "ui/ScreenManagerMain.h"
#include "ui/Translation.h"
#include "world/PowerupDataSet.h"

namespace korvan {

namespace {
const bool BoostScreenRegistered = (engine::ComponentRegistry::Register<BoostScreen>("BoostScreen"), true);
const engine::Color AFFORDABLE{1, 1, 1, 1};
const engine::Color TOO_DEAR{0.9f, 0.2f, 0.2f, 1};

// Gives null for a negative index or a missing data set, so callers have to check the result
// before using it.
const PowerupData* Entry(int32_t index)
{
    const PowerupDataSet* set = PowerupDataSet::instance();
    return set && index >= 0 ? set->GetData(index) : nullptr;
}
} // namespace

int32_t BoostScreen::openTo = -1;

// The price doubles with each level: a base of 100 gives 100, 200, 400 and 800 for levels 1 to 4.
// The result is truncated to a whole number of coins.
int32_t BoostScreen::PriceAt(int32_t basePrice, int32_t level)
{
    return static_cast<int32_t>(static_cast<double>(basePrice) * std::pow(2.0, level - 1));
}

void BoostScreen::PowerupStub::Fill(const PowerupData& data) const
{
    ScreenParts::SetText(name, data.labelText());
    ScreenParts::SetText(level, Translation::Format("mescreen.boostlevel", {data.level()}));
}

void BoostScreen::PowerupFocus::Fill(const PowerupData& data) const
{
    const int32_t level = data.level();
    std::string text = data.description();
    // The duration shown is that of the next level, so at the maximum the line is left out.
    if (level < MAX_LEVEL)
        text += "\n" + Translation::Format("boosts.durationmsg", {data.DurationAt(level + 1)});
    ScreenParts::SetText(description, text);
    // Pips fill from the start: at level 3 the entries 0, 1 and 2 are on and the others off.
    for (size_t i = 0; i < levels.size(); ++i)
        ScreenParts::SetActive(levels[i], static_cast<int32_t>(i) < level);
}

void BoostScreen::Awake()
{
    engine::Transform* items = transform()->Find("Selection/Items");
    engine::GameObject* stub = ScreenParts::Object(transform(), "Selection/Items/Stub");
    const PowerupDataSet* set = PowerupDataSet::instance();
    const int n = set ? set->Length() : 0;
    for (int i = 0; stub && items && i < n; ++i) {
        // The template itself serves as the first row and the others are cloned from it. Without a
        // template, a parent or any data, no rows are created.
        engine::GameObject* root = i == 0 ? stub : engine::Instantiate(stub, items);
        root->SetName(i == 0 ? "Stub" : "Stub" + std::to_string(i));
        PowerupStub s;
        s.root = root;
        s.name = ScreenParts::Find<engine::Text>(root->transform(), "Info/Name");
        s.level = ScreenParts::Find<engine::Text>(root->transform(), "Info/Level");
        if (auto* button = root->GetComponent<engine::Button>()) {
            // The template is already wired to row 0 when it is cloned, so listeners are cleared
            // before each row gets its own. The index is captured by value, as i changes with the
            // loop.
            button->onClick().RemoveAllListeners();
            button->onClick().AddListener([this, i] { FocusOn(i); });
        }
        powerupStubs.push_back(s);
    }
    // The stubs one under another, from the template's place.
    if (stub && items)
        if (auto* r = stub->GetComponent<engine::RectTransform>())
            ScreenParts::Stack(items, r->anchoredPosition(), {0.0f, -(r->sizeDelta().y + 8.0f)});
    powerupFocus.description = ScreenParts::Find<engine::Text>(transform(), "Focus/Info/Description");
    // Child 0 is not a pip. Starting at 1 makes levels[0] the pip for level 1, as Fill expects.
    if (engine::Transform* levels = transform()->Find("Focus/Info/Levels"))
        for (size_t i = 1; i < levels->childCount(); ++i)
            powerupFocus.levels.push_back(ScreenParts::Object(levels->GetChild(i), "Full"));
    upgradeBtnObj = ScreenParts::Object(transform(), "Focus/Upgrade");
    maxedObj = ScreenParts::Object(transform(), "Focus/Maxed");
    upgradePrice = ScreenParts::Find<engine::Text>(transform(), "Focus/Upgrade/BG/Content/Text");
    ScreenParts::Wire(transform(), "Focus/Upgrade", [this] { Buy(); });
}

// Refills each row, since levels may have changed while the screen was closed. The request in
// openTo is used once; without one, the first powerup gets the focus.
void BoostScreen::Enabled()
{
    for (size_t i = 0; i < powerupStubs.size(); ++i)
        if (const PowerupData* data = Entry(static_cast<int32_t>(i)))
            powerupStubs[i].Fill(*data);
    FocusOn(openTo >= 0 ? openTo : 0);
    openTo = -1;
}

void BoostScreen::FocusOn(int32_t index)
{
    selectedIndex = index;
    UpdateState();
}

int32_t BoostScreen::GetUpgradePrice() const
{
    const PowerupData* data = Entry(selectedIndex);
    // Without a valid selection the level counts as 1, which gives the base price.
    return PriceAt(UPGRADE_PRICE, data ? data->level() : 1);
}

void BoostScreen::UpdateState()
{
    const PowerupData* data = Entry(selectedIndex);
    // With no entry for the selected index, the panel keeps what it showed before.
    if (!data)
        return;
    const int32_t level = data->level();
    ScreenParts::SetActive(maxedObj, level >= MAX_LEVEL);
    ScreenParts::SetActive(upgradeBtnObj, level < MAX_LEVEL);
    if (level < MAX_LEVEL) {
        const int32_t price = GetUpgradePrice();
        ScreenParts::SetText(upgradePrice, std::to_string(price));
        // Having exactly the price is enough, as in Buy.
        if (upgradePrice)
            upgradePrice->SetColor(GameData::GetTotalCoinCount() < price ? TOO_DEAR : AFFORDABLE);
    }
    powerupFocus.Fill(*data);
    if (selectedIndex >= 0 && static_cast<size_t>(selectedIndex) < powerupStubs.size())
        powerupStubs[static_cast<size_t>(selectedIndex)].Fill(*data);
}

void BoostScreen::Buy()
{
    const PowerupData* data = Entry(selectedIndex);
    // The maximum level is checked here too, so a call that doesn't come from the visible button
    // can't go past it.
    if (!data || data->level() >= MAX_LEVEL)
        return;
    // The price must be read before the level is raised, because it depends on the current level.
    // Going from 2 to 3 costs 200, whereas level 3 would already quote 400.
    const int32_t price = GetUpgradePrice();
    if (GameData::GetTotalCoinCount() < price) {
        // The index is copied so that the callback needs no access to this screen. It stores the
        // index in openTo before opening the tab, where Enabled picks it up.
        const int32_t back = selectedIndex;
        InsufficientFundsDialog::Show([back] {
            openTo = back;
            if (ScreenManagerMain::instance)
                ScreenManagerMain::instance->Open(ScreenManagerMain::Screen::Me, 2);
        });
        return;
    }
    // The new level and the spent coins are both recorded before Save, so one save covers the
    // whole purchase.
    GameData::SetPowerupLevel(selectedIndex, data->level() + 1);
    GameData::SpendCoinsOnPrize(price);
    GameData::Save();
    SessionTally::Add("upgrades");
    GameManager::RefreshCoins();
    UpdateState();
}

} // namespace korvan
