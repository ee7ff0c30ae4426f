/*
 * Turns trigger contacts into trick requests on the player's TrickController. Each callback first
 * calls Resolve, which refreshes trickData, and then goes by isOneshot: entry serves one-shot
 * tricks, stay and exit serve held ones.
 */
#include "rider/TriggerTrick.h"

#include "core/SessionTally.h"
#include "rider/Korvan.h"
#include "rider/SkateController.h"
#include "rider/TrickController.h"

namespace korvan {

namespace {

const bool registeredByName = (engine::ComponentRegistry::Register<TriggerTrick>("TriggerTrick"), true);

} // namespace

TrickController* TriggerTrick::Resolve()
{
    SkateController* controller = Korvan::Instance ? Korvan::Instance->movement() : nullptr;
    auto* tricks = controller ? dynamic_cast<TrickController*>(controller->tricks) : nullptr;
    // Looked up again when trick has changed since; the result can be null, so callers test both
    // pointers.
    if (tricks && (!trickData || trickData->id != trick))
        trickData = tricks->GetTrick(trick);
    return tricks;
}

void TriggerTrick::OnTriggerEnter(engine::Collider&)
{
    TrickController* tricks = Resolve();
    if (tricks && trickData)
        SessionTally::Add("trick-volumes");
    if (tricks && trickData && trickData->isOneshot)
        tricks->SetTrickInput(trick);
}

void TriggerTrick::OnTriggerStay(engine::Collider&)
{
    TrickController* tricks = Resolve();
    if (tricks && trickData && !trickData->isOneshot)
        tricks->SetTrickInput(trick);
}

void TriggerTrick::OnTriggerExit(engine::Collider&)
{
    TrickController* tricks = Resolve();
    // Clears only its own trick, so a different one requested since is kept.
    if (tricks && trickData && !trickData->isOneshot && tricks->trickInput == trick)
        tricks->ClearTrickInput();
}

} // namespace korvan
