#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "world/PickupManager.h"

namespace korvan {

class Powerup;

// The registry of the run's powerups, the parent of their objects: each
// powerup below it is registered under its pickup id, and collecting a
// pickup of that id activates it (and records the claim into the replay).
class PowerupManager : public engine::Component {
public:
    static PowerupManager* instance;
    // The replay's claim of a collected pickup: the id and the duration it
    // was activated for.
    static engine::Hook<void(const std::string& id, float duration)> addClaimedPickupToCurrent;

    std::map<std::string, Powerup*> powerups;

    // The powerup under that key; nullptr (and an error in the log) for a
    // key not registered.
    Powerup* Find(const std::string& key) const;
    void ActivatePowerup(const std::string& key, float duration);
    void StorePowerup(const std::string& key, float duration);
    void CancelAll();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    bool second_ = false;
    std::vector<std::pair<std::string, PickupManager::HandlerId>> handlers_;
};

} // namespace korvan
