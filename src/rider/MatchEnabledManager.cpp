/*
 * Each entry keeps the state it last copied, so listeners are touched only on a change and one
 * switched by other code stays so until then. OnEnable forces a copy because the stored state may
 * not match the scene.
 */
#include "rider/MatchEnabledManager.h"

#include "core/SessionTally.h"
#include "engine/scene/GameObject.h"

namespace korvan {

bool MatchEnabledManager::ActiveListener::Update(bool force)
{
    const engine::GameObject* t = target.Get();
    // A target that is null counts as inactive, which hides its listeners.
    const bool active = t && t->activeInHierarchy();
    if (!force && active == lastState)
        return false;
    for (auto& listener : listeners) {
        if (engine::GameObject* go = listener.Get())
            go->SetActive(active);
    }
    lastState = active;
    return true;
}

void MatchEnabledManager::OnEnable()
{
    for (ActiveListener& l : activeListeners)
        l.Update(true);
}

void MatchEnabledManager::Update()
{
    for (ActiveListener& l : activeListeners) {
        if (l.Update(false))
            SessionTally::Add("matched-enabled");
    }
}

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<MatchEnabledManager>("MatchEnabledManager"), true);
}

} // namespace korvan
