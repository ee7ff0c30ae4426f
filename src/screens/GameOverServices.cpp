#include "screens/GameOverServices.h"

namespace korvan {

GameOverServices* GameOverServices::current = nullptr;

} // namespace korvan
