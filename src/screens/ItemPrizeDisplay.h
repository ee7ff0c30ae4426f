#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shop/ItemPrize.h"
#include "ui/PopupDialog.h"

namespace korvan {

// The popup that shows a won item: its picture and name, and Equip
// (result 1) or Close (result 0).
class ItemPrizeDisplay : public PopupDialog {
public:
    static constexpr int RESULT_EQUIP = 1;

    void Fill(const std::string& name);
    // The name and the picture of what was won: one item drawn by the item
    // previews under its render name (or its packaged icon), a deck, trucks
    // and graphic together as one board; no picture for nothing.
    void Fill(const std::string& name, const std::vector<ItemPrize>& prizes);
    // Coins and keys won (a chest's), each in its prize cell ("+n"), shown
    // when above 0; a Fill of a name hides them again.
    void FillAmounts(int32_t coins, int32_t keys);
    bool showsPicture() const;
    std::string shownName() const { return name_; }

    void Awake() override;

private:
    std::string name_;
};

} // namespace korvan
