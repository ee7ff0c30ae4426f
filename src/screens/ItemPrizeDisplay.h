#pragma once

#include <string>

#include "ui/PopupDialog.h"

namespace korvan {

// The popup that shows a won item: its name, and Equip (result 1) or
// Close (result 0).
class ItemPrizeDisplay : public PopupDialog {
public:
    static constexpr int RESULT_EQUIP = 1;

    void Fill(const std::string& name);
    std::string shownName() const { return name_; }

    void Awake() override;

private:
    std::string name_;
};

} // namespace korvan
