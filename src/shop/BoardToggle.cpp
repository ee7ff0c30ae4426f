#include "shop/BoardToggle.h"

#include "engine/scene/GameObject.h"

namespace korvan {

void BoardToggle::Reset()
{
    for (engine::GameObject* go : hideOnCrash)
        if (go)
            go->SetActive(true);
    for (engine::GameObject* go : showOnCrash)
        if (go)
            go->SetActive(false);
}

} // namespace korvan
