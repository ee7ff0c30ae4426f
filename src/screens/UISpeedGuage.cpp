/*
 * Moves a gauge's marker and fill from the SkateController on the rider's object, and leaves both
 * as they were while there is no rider or board.
 */
#include "screens/UISpeedGuage.h"

#include <algorithm>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "rider/Korvan.h"
#include "rider/SkateController.h"

namespace korvan {

namespace {
const bool UISpeedGuageRegistered = (engine::ComponentRegistry::Register<UISpeedGuage>("UISpeedGuage"), true);
}

void UISpeedGuage::Update()
{
    Korvan* rider = Korvan::Instance;
    SkateController* board = rider ? rider->gameObject()->GetComponent<SkateController>() : nullptr;
    // A maximum of zero would break the division below. With a maximum of 24, a ground speed of 6
    // puts both anchors at 0.25.
    if (!board || board->maxOverspeed() <= 0.0f)
        return;
    isInit = true;
    if (speed) {
        const float at = std::clamp(board->groundSpeed() / board->maxOverspeed(), 0.0f, 1.0f);
        speed->SetAnchors({0.0f, at}, {0.0f, at});
    }
    if (fill)
        fill->SetFillAmount(board->GetSpeedFactor());
}

} // namespace korvan
