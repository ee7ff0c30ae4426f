/*
 * Registers the segment component by name during static initialisation.
 */
#include "shop/PrizeWheelItem.h"

namespace korvan {

namespace {
const bool PrizeWheelItemRegistered = (engine::ComponentRegistry::Register<PrizeWheelItem>("PrizeWheelItem"), true);
}

} // namespace korvan
