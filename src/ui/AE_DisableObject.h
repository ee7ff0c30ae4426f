/*
 * Switches off one object when an animation event calls it by name: its own or a referenced one,
 * chosen by a flag.
 */
#pragma once

#include "core/SessionTally.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

namespace korvan {

// An animation event target: DisableObject deactivates this object (self)
// or another one.
class AE_DisableObject : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<AE_DisableObject>& f)
    {
        f.Field("theObject", &AE_DisableObject::theObject);
        f.Field("self", &AE_DisableObject::self);
        f.Method("DisableObject", &AE_DisableObject::DisableObject);
    }

    engine::Ref<engine::GameObject> theObject;
    // Takes precedence: while true, theObject is ignored even if it is set.
    bool self = true;

    void DisableObject()
    {
        SessionTally::Add("animation-events.disable-object");
        // With self false and theObject unset, the call is tallied but deactivates nothing.
        if (self)
            gameObject()->SetActive(false);
        else if (theObject)
            theObject->SetActive(false);
    }
};

} // namespace korvan
