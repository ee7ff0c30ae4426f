#pragma once

#include "engine/scene/Component.h"

namespace korvan {

// A marker for editing scenes with simulated cut-outs; no behaviour in the game.
class DeviceMarginSimulator : public engine::Component {};

} // namespace korvan
