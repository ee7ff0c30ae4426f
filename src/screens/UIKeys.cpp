/*
 * Supplies the key total to the easing counter; the -1 before loading also keeps the first real
 * total from playing as a gain.
 */
#include "screens/UIKeys.h"

#include "engine/scene/ComponentRegistry.h"

#include "core/GameData.h"

namespace korvan {

namespace {
const bool UIKeysRegistered = (engine::ComponentRegistry::Register<UIKeys>("UIKeys"), true);
}

int32_t UIKeys::GetValue()
{
    return GameData::IsLoaded() ? GameData::GetTotalKeyCount() : -1;
}

} // namespace korvan
