#include "screens/ItemPrizeDisplay.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace korvan {

namespace {
const bool ItemPrizeDisplayRegistered =
    (engine::ComponentRegistry::Register<ItemPrizeDisplay>("ItemPrizeDisplay"), true);
}

void ItemPrizeDisplay::Awake()
{
    PopupDialog::Awake();
    auto wire = [this](const char* path, int result) {
        if (engine::Transform* t = transform()->Find(path))
            if (auto* button = t->gameObject()->GetComponent<engine::Button>())
                button->onClick().AddListener([this, result] { DismissWithResult(result); });
    };
    wire("Equip", RESULT_EQUIP);
    wire("Close", 0);
}

void ItemPrizeDisplay::Fill(const std::string& name)
{
    name_ = name;
    if (engine::Transform* t = transform()->Find("Name"))
        if (auto* text = t->gameObject()->GetComponent<engine::Text>())
            text->SetText(name);
}

} // namespace korvan
