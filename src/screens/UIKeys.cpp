#include "screens/UIKeys.h"

#include "core/GameData.h"

namespace korvan {

int32_t UIKeys::GetValue()
{
    return GameData::IsLoaded() ? GameData::GetTotalKeyCount() : -1;
}

} // namespace korvan
