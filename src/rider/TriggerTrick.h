#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "rider/KorvanTrick.h"

namespace korvan {

class TrickController;
struct TrickData;

// A trigger volume on the course that requests a trick from the player's
// rider while the rider passes through it: a one-shot trick once on entry,
// a held trick for as long as the rider stays inside.
class TriggerTrick : public engine::Component {
public:
    KorvanTrick trick = KorvanTrick::None;
    const TrickData* trickData = nullptr;

    static void RegisterFields(engine::ComponentFields<TriggerTrick>& f) { f.Field("trick", &TriggerTrick::trick); }

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    // The player's trick component, with trickData looked up for `trick`.
    TrickController* Resolve();
};

} // namespace korvan
