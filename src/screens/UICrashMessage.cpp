/*
 * On each enable, passes the player data's crash type through GetCrashMessage and puts the result
 * in the Text on the same object; without a Text nothing happens.
 */
#include "screens/UICrashMessage.h"

#include "core/GameData.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"

namespace korvan {

namespace {
const bool UICrashMessageRegistered = (engine::ComponentRegistry::Register<UICrashMessage>("UICrashMessage"), true);
}

std::string UICrashMessage::GetCrashMessage(CrashType)
{
    return {};
}

void UICrashMessage::OnEnable()
{
    if (auto* text = gameObject()->GetComponent<engine::Text>())
        text->SetText(GetCrashMessage(GameData::crashType()));
}

} // namespace korvan
