/*
 * Gives the player's controller a steering direction while colliders of the rider object are
 * inside a trigger volume. The list of colliders inside decides when: an entry into the empty list
 * sets the assist, and the exit that empties it clears the assist.
 */
#include "rider/KorvanAssist.h"

#include "core/SessionTally.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/Korvan.h"
#include "rider/SkateController.h"

namespace korvan {

namespace {

// Initialising this constant performs the registration at program start; the comma expression just
// supplies its value.
const bool registeredByName = (engine::ComponentRegistry::Register<KorvanAssist>("KorvanAssist"), true);

} // namespace

void KorvanAssist::Awake()
{
    if (!directionAssist)
        directionAssist = transform();
}

void KorvanAssist::OnTriggerEnter(engine::Collider& other)
{
    Korvan* korvan = Korvan::Instance;
    // Only colliders on the rider object itself count, not those on its child objects.
    if (!directionAssist || !korvan || other.gameObject() != korvan->gameObject())
        return;
    SkateController* controller = korvan->movement();
    if (korvanColliders.empty() && controller && controller->canSetDirectionAssist(this)) {
        controller->SetDirectionAssist(directionAssist->forward(), this, strength);
        SessionTally::Add("assists");
    }
    // Each collider is listed once, because an exit erases one entry; a duplicate would keep the
    // list from becoming empty.
    if (std::find(korvanColliders.begin(), korvanColliders.end(), &other) == korvanColliders.end())
        korvanColliders.push_back(&other);
}

void KorvanAssist::OnTriggerExit(engine::Collider& other)
{
    auto it = std::find(korvanColliders.begin(), korvanColliders.end(), &other);
    if (it == korvanColliders.end())
        return;
    korvanColliders.erase(it);
    SkateController* controller = Korvan::Instance ? Korvan::Instance->movement() : nullptr;
    // Another volume may have taken over the assist in the meantime, and its direction must stay.
    if (korvanColliders.empty() && controller && controller->isDirectionAssistContext(this))
        controller->ClearDirectionAssist(this);
}

void KorvanAssist::OnDisable()
{
    // The pointers are borrowed. After a re-enable the next entry counts as the first again.
    korvanColliders.clear();
}

} // namespace korvan
