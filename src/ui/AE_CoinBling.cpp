/*
 * Defines the one coin fly-in hook that AE_CoinBling instances share.
 */
#include "ui/AE_CoinBling.h"

namespace korvan {

engine::Hook<void(glm::vec2, int)> AE_CoinBling::spawnBling;

} // namespace korvan
