/*
 * Connects the layout's Skip button to the flag that marks the crash as skipped; where the child
 * or its button is missing, nothing is connected and the screen still works.
 */
#include "screens/CrashScreen.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"

namespace korvan {

namespace {
const bool CrashScreenRegistered = (engine::ComponentRegistry::Register<CrashScreen>("CrashScreen"), true);
}

void CrashScreen::Awake()
{
    if (engine::Transform* t = transform()->Find("Skip")) {
        if (auto* button = t->gameObject()->GetComponent<engine::Button>())
            button->onClick().AddListener([this] { OnClick_Skip(); });
    }
}

} // namespace korvan
