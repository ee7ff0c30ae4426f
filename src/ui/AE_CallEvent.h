/*
 * Forwards an animation event, bound by method name, to the listeners of a parameterless event.
 */
#pragma once

#include "core/SessionTally.h"
#include "engine/scene/Component.h"
#include "ui/SnapshotEvent.h"

namespace korvan {

// An animation event target: CallEvent raises onCalled.
class AE_CallEvent : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<AE_CallEvent>& f) { f.Method("CallEvent", &AE_CallEvent::CallEvent); }

    SnapshotEvent<> onCalled;

    void CallEvent()
    {
        // Counted before the listeners run, so the tally does not depend on them.
        SessionTally::Add("animation-events.call-event");
        onCalled.Invoke();
    }
};

} // namespace korvan
