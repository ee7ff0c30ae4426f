/*
 * Fills the prize popup's optional layout nodes and turns its two buttons into dialog results.
 * Filling by name alone hides both the picture and the amount cells, and the fuller Fill starts
 * with that step before it chooses a picture. FillAmounts therefore has to come after either Fill,
 * or its cells are hidden again. Nodes missing from the layout are skipped.
 */
#include "screens/ItemPrizeDisplay.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "screens/ItemPreviewImage.h"

namespace korvan {

namespace {
const bool ItemPrizeDisplayRegistered =
    (engine::ComponentRegistry::Register<ItemPrizeDisplay>("ItemPrizeDisplay"), true);
}

void ItemPrizeDisplay::Awake()
{
    PopupDialog::Awake();
    // The result is captured by value, as the listener runs long after wire has returned.
    auto wire = [this](const char* path, int result) {
        if (engine::Transform* t = transform()->Find(path))
            if (auto* button = t->gameObject()->GetComponent<engine::Button>())
                button->onClick().AddListener([this, result] { DismissWithResult(result); });
    };
    wire("Equip", RESULT_EQUIP);
    wire("Close", 0);
}

void ItemPrizeDisplay::Fill(const std::string& name)
{
    if (engine::Transform* t = transform()->Find("Picture"))
        t->gameObject()->SetActive(false);
    if (engine::Transform* t = transform()->Find("Prizes"))
        t->gameObject()->SetActive(false);
    name_ = name;
    if (engine::Transform* t = transform()->Find("Name"))
        if (auto* text = t->gameObject()->GetComponent<engine::Text>())
            text->SetText(name);
}

} // namespace korvan

namespace korvan {

void ItemPrizeDisplay::Fill(const std::string& name, const std::vector<ItemPrize>& prizes)
{
    Fill(name);
    engine::Transform* t = transform()->Find("Picture");
    auto* picture = t ? t->gameObject()->GetComponent<engine::RawImage>() : nullptr;
    if (!picture)
        return;
    // One slot each for deck, trucks and graphic, in the order ShowBoard takes them; -1 marks an
    // empty slot.
    int32_t parts[3] = {-1, -1, -1};
    int found = 0;
    for (const ItemPrize& p : prizes) {
        const int32_t part = ItemPrize::ItemTypeToBoardPart(p.type);
        // The first prize for a part wins and a second deck, say, is passed over. Other kinds of
        // prize fall outside 0 to 2.
        if (part >= 0 && part < 3 && parts[part] < 0) {
            parts[part] = p.itemIndex;
            ++found;
        }
    }
    // Prizes with indices 4, 2 and 7 for the three parts make one board, (4, 2, 7, -1). With any
    // part missing, just the first prize is drawn.
    if (prizes.size() > 1 && found == 3)
        ItemPreviewImage::ShowBoard(picture, parts[0], parts[1], parts[2], -1);
    else if (!prizes.empty())
        ItemPreviewImage::ShowItem(picture, prizes.front().renderID, prizes.front().itemIndex);
    t->gameObject()->SetActive(!prizes.empty());
}

void ItemPrizeDisplay::FillAmounts(int32_t coins, int32_t keys)
{
    engine::Transform* cells = transform()->Find("Prizes");
    if (!cells)
        return;
    auto cell = [cells](const char* name, int32_t amount) {
        engine::Transform* t = cells->Find(name);
        if (!t)
            return false;
        // An amount of 0 or less hides its cell.
        t->gameObject()->SetActive(amount > 0);
        if (engine::Transform* a = t->Find("Amount"))
            if (auto* text = a->gameObject()->GetComponent<engine::Text>())
                text->SetText("+" + std::to_string(amount));
        return amount > 0;
    };
    const bool coinsShown = cell("Coins", coins);
    const bool keysShown = cell("Keys", keys);
    // The parent is shown when at least one cell is, so 0 coins and 2 keys still show it.
    cells->gameObject()->SetActive(coinsShown || keysShown);
}

bool ItemPrizeDisplay::showsPicture() const
{
    engine::Transform* t = transform()->Find("Picture");
    return t && t->gameObject()->activeSelf();
}

} // namespace korvan
