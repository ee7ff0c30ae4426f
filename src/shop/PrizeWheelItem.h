#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// One segment of a prize wheel: what it gives (an item type name such as
// "CostumeHead" or "SpecialBoard", or "BoardCombo", or "CostumePart"). The
// object's name may differ, so that a wheel can hold a kind twice.
class PrizeWheelItem : public engine::Component {
public:
    std::string ID;

    static void RegisterFields(engine::ComponentFields<PrizeWheelItem>& f) { f.Field("ID", &PrizeWheelItem::ID); }
};

} // namespace korvan
