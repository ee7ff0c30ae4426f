#pragma once

#include "screens/UIItemValue.h"

namespace korvan {

// The key counter: the player's spendable keys, -1 before the player data
// is loaded.
class UIKeys : public UIItemValue {
public:
    int32_t GetValue() override;
};

} // namespace korvan
